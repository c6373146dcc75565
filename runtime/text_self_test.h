#pragma once
// Self-test of the bounded strings and the number readers: 0 when it
// passes, else the negative number of the first failing check.

int v3PrintTest();
