#pragma once

#include "RecordingJavaScriptRunner.h"
#include "canvas/host/CanvasUrlSchemes.h"

#include <QApplication>
#include <QTest>

/// The main() of a test that shows the canvas page: the web engine's environment and the
/// canvas's URL schemes must both be in place before the application object exists.
#define LIRN_CANVAS_PAGE_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char **argv) {                                                                        \
        lirn::test::prepareWebEngineEnvironment();                                                           \
        lirn::registerCanvasUrlSchemes();                                                                    \
        QApplication application(argc, argv);                                                                \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
