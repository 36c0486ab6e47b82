#pragma once

// A number the system gives, written as its documentation writes it: the
// Linux one on Linux, the Windows one on Windows (SysNumber(111, 10061) for a
// refused connection). Tests compare with these, never with the program's
// own constants, so that a wrong constant cannot pass its own test.
int SysNumber(int Linux, int Windows);
