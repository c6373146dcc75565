#pragma once
// Moves between a grid and the next coarser one (twice the spacing, the same
// centre, (n - 1) / 2 + 1 nodes per axis), split by the colour of the fine
// nodes so that a residual held only on one colour is transferred exactly.
// Part 0 works with the even fine nodes, part 1 with the odd ones; any other
// part does nothing. Dimension mismatches are printed and change nothing.

#include "toolkit/grids/plain/plain_grid.h"

// Coarse interior values assigned from the fine values of one colour (four
// times that colour's share of full weighting).
void restrict_grid(plain_grid fine, plain_grid coarse, int part);
// Trilinear interpolation of the coarse interior values added to the fine
// nodes of one colour; the coarse grid is left holding 1/4 (part 0) or 1/8
// (part 1) of its interior values.
void prolongate_grid(plain_grid fine, plain_grid coarse, int part);
