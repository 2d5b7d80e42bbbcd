#pragma once

#include "test_database.h"

#include <common/widgets/guarded_application.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <cstdio>

// Test program mains. Each sets up a private environment (settings, data
// folders, ODBC files) before anything reads them. Database tests take the
// engine as their first argument.
#define NORVA_TEST_MAIN_IMPL(TestObject, AppType, wantsDatabase)                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        norva::test::TestEnvironment env(argc, argv, wantsDatabase);                               \
        AppType app(argc, argv);                                                                   \
        env.open();                                                                                \
        if (!env.ok()) {                                                                           \
            std::fprintf(stderr, "FAIL: %s\n", qPrintable(env.failure()));                         \
            return 1;                                                                              \
        }                                                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        const int rc = QTest::qExec(&tc, argc, argv);                                              \
        env.close();                                                                               \
        return rc;                                                                                 \
    }

#define NORVA_TEST_MAIN(TestObject) NORVA_TEST_MAIN_IMPL(TestObject, QCoreApplication, false)
#define NORVA_WIDGET_TEST_MAIN(TestObject) NORVA_TEST_MAIN_IMPL(TestObject, QApplication, false)
#define NORVA_DB_TEST_MAIN(TestObject) NORVA_TEST_MAIN_IMPL(TestObject, QCoreApplication, true)
#define NORVA_DB_WIDGET_TEST_MAIN(TestObject) NORVA_TEST_MAIN_IMPL(TestObject, QApplication, true)
// The program's own application: an exception that escapes an event handler
// shows the system-error window, as it does for a user.
#define NORVA_DB_GUARDED_TEST_MAIN(TestObject)                                                     \
    NORVA_TEST_MAIN_IMPL(TestObject, norva::common::GuardedApplication, true)
