#pragma once
// Resource ids shared by tesmo.rc and the code that loads them.

// The application icon; as the first icon group it is also the one Explorer shows for the exe.
#define IDI_TESMO 1
