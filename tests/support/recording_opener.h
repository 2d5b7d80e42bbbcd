#pragma once

#include <common/desktop_services.h>

#include <QStringList>

namespace norva::test {

// A desktop opener that records what it is asked to open and answers as told.
class RecordingOpener : public common::DesktopOpener
{
public:
    bool open(const QString &fileOrUrl) override
    {
        opened << fileOrUrl;
        return answer;
    }

    QStringList opened;
    bool answer = true;
};

} // namespace norva::test
