// What every test of the layer needs: Qt set up as the program has it, an application
// object, and message boxes recorded instead of shown.
#pragma once

#include "program.h"

#include <QApplication>
#include <QTest>

#include <vector>

namespace LayerTest {

// The message boxes shown since the last clear().
std::vector<MessageBoxRequest> &shownBoxes();

} // namespace LayerTest

int runLayerTest(int argc, char **argv, QObject *test);

#define LAYER_TEST_MAIN(TestClass)                    \
    int main(int argc, char **argv)                   \
    {                                                 \
        TestClass test;                               \
        return runLayerTest(argc, argv, &test);       \
    }
