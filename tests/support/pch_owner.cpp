// The program that owns the test framework's precompiled header: every test
// program reads the header this program's build makes. It has no code of its
// own; its main is the tests' main (test_main.cpp).
