#pragma once
// vltcore -dir x -suffix y [-cleanup] [-echo] [-nice x]

namespace vlt {

// 1 normal mode, 0 delete mode (-cleanup); may end the process.
int ParseArguments(int count, char** arguments);
[[noreturn]] void PrintUsage();

// The core version as printed: the text "243" gives 2.43.
double CoreVersionNumber();

}  // namespace vlt
