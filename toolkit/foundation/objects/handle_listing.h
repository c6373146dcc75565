#pragma once
// The handle table listed through the printer, one line per live handle in
// table order; the memory tables print it when a handle names no table.

void dump_handles();
