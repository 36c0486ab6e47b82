#pragma once

// True when this Windows program runs under Wine, which lacks a few of the
// system's behaviours the tests rely on (each test that asks says which).
bool RunsUnderWine();
