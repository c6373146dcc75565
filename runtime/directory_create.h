#pragma once
// Creation of a directory together with every missing level above it.

// 0, or -5 when a level cannot be made; levels made before a failure stay.
int v3DirCreateChain(const char* path);
