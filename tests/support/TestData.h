#pragma once

// The shared collection of real test images (PNG suite, TIFF, Photoshop,
// BMP, JPEG and newer formats): the folder shared/testdata beside the
// repository, or the one given with -DCORVALA_TESTDATA_DIR. A test that
// reads it starts with CORVALA_REQUIRE_TESTDATA(): without the folder it
// is skipped with one line saying so, except in CI (CI=true), where the
// images must be there and a missing folder fails the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace corvala::testdata {

inline bool TestDataPresent() {
    std::error_code error;
    return std::filesystem::is_directory(CORVALA_TESTDATA_DIR, error);
}

inline bool RunningInCI() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace corvala::testdata

// In a test body or a fixture's SetUp (it returns from the function).
#define CORVALA_REQUIRE_TESTDATA()                                                  \
    do {                                                                            \
        if (!::corvala::testdata::TestDataPresent()) {                              \
            if (::corvala::testdata::RunningInCI()) {                               \
                FAIL() << "shared test images not found at " CORVALA_TESTDATA_DIR   \
                          "; CI needs them (see README)";                           \
            }                                                                       \
            GTEST_SKIP() << "shared test images not found at " CORVALA_TESTDATA_DIR \
                            "; see README";                                         \
        }                                                                           \
    } while (false)
