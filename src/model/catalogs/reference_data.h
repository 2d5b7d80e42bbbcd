#pragma once

#include <common/db/db_conn.h>

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace norva::model {

// A reference data file that cannot be read or does not fit its table.
class ReferenceDataError : public std::runtime_error
{
public:
    explicit ReferenceDataError(const QString &message);
};

// The folder of the reference data set: "data" beside the program when it is
// there, else the one of the source tree the program was built from.
QString referenceDataDir();

// For the embedded default's own customs database: creates each customs
// reference table the database lacks and fills it from the files of dataDir
// (countries, currencies, package kinds, container sizes and sample offices,
// warehouses, places and codes), all in one transaction. Tables already
// present are left as they are, so a second call does nothing. Every file is
// read and checked before the database is touched. Answers the tables created.
QStringList loadReferenceData(common::DBConn &db, const QString &dataDir);

} // namespace norva::model
