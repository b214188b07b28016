/*
 * Tries the files in order and returns the first identifier of the right length; a file that
 * cannot be opened or decodes to another length is passed over.
 */
#include "system_identity.h"

#include <QFile>

namespace mirevo::platform {

MachineIdentifier machineIdentifierFromFiles(const QStringList& files)
{
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // 32 digits and a line break fit within the limit of 64 and decode to 16 bytes.
        const QByteArray id = QByteArray::fromHex(file.readLine(64).trimmed());
        if (id.size() == 16)
            return { id, true };
    }
    return {};
}

} // namespace mirevo::platform
