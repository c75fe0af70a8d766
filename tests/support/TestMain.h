#pragma once

#include "platform/Application.h"

#include <QTest>

// Like QTEST_MAIN, but with the program's own application object, so the
// tests see what the program does at event dispatch (errors escaping a
// handler end in the error box) and with its title and icon.
#define TONVELK_TEST_MAIN(TestClass)                                                                                   \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        TApplication application(argc, argv);                                                                          \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
