#pragma once

// What an import test sets up before each test function and takes down after
// it: a cleared settings store, the scripted person at the screen, a folder for
// the test's call lists, and 15 October 2004 as today.

#include "tests/windows/qftest.h"
#include "person.h"

#include "vb/filedialog.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/text.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QTemporaryDir>

namespace QfTest {

struct ImportSession
{
    ImportSession()
    {
        ClearSettingsStore();
        person.install();
        SetTodayForTesting(QDate(2004, 10, 15));
    }
    ~ImportSession()
    {
        SetMsgBoxResponder({});
        CommonDialog::SetResponder({});
        SetModalResponder({});
        SetTodayForTesting(QDate());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ImportSession(const ImportSession &) = delete;
    ImportSession &operator=(const ImportSession &) = delete;

    Person person;
    QTemporaryDir dir;
};

} // namespace QfTest
