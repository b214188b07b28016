#pragma once

#include <QString>

namespace mirevo::online {

// Where the maker's site is, and whom to trust for it.
struct Site {
    QString address; // "https://" and the host, possibly with a port
    QString caFile; // trust only these certificates; empty: the system's store
};

inline Site makerSite(const QString& siteHost)
{
    return Site { QStringLiteral("https://") + siteHost, QString() };
}

} // namespace mirevo::online
