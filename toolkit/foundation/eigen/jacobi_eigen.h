#pragma once
// Cyclic Jacobi eigen-solvers for small symmetric matrices given as row
// pointers (a[i][j] row i, column j). Eigenvectors come back in the columns
// of v: column k belongs to d[k].

void vf_jacobi(float** a, int n, float* d, float** v, int* nrot);
void vf_jacobi_double_precision(double** a, int n, double* d, double** v, int* nrot);
// vf_jacobi, then the upper triangle restored from the lower one.
void jacobi_symmetric(float** a, int n, float* d, float** v);
// 3x3: solved, restored, sorted decreasing, made right-handed.
void jacobi_sym3(float** a, float* d, float** v);
void jacobi_sym3_double(double** a, int n, double* d, double** v);
void sort_eigen_desc(float* d, float** v, int n);
void sort_eigen_desc_double(double* d, double** v, int n);
