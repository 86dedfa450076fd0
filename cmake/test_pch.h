// What every test program's translation units read first: the standard
// library headers of pch.h and the test framework. Parsing GoogleTest and
// GoogleMock costs several seconds of every test file, so each test program
// compiles them once.
#pragma once

#include "pch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
