#pragma once

#include <QByteArray>
#include <QString>

namespace mirevo::test {

// Writes `bytes` to `path`, replacing what is there; false when any of it could not be written.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace mirevo::test
