#pragma once

#include <QString>
#include <QUrl>

namespace mirevo::online {

// Where the maker's site is, and whom to trust for it.
struct Site {
    QString address; // "https://" and the host, possibly with a port
    QString caFile; // trust only these certificates; empty: the system's store

    // The host with its port, as the address names it.
    QString host() const
    {
        const qsizetype start = address.indexOf(QLatin1String("://"));
        return start < 0 ? address : address.mid(start + 3);
    }

    // The pages the program opens. The site has always been linked over plain http, but for its credits page.
    QUrl home() const { return page(QStringLiteral("http"), QStringLiteral("/")); }
    QUrl helpPage(const QString& productSlug) const
    {
        return page(QStringLiteral("http"), QStringLiteral("/help/%1/").arg(productSlug));
    }
    QUrl creditsPage() const
    {
        return page(QStringLiteral("https"), QStringLiteral("/blog/credits-and-acknowledgements/"));
    }
    QUrl uninstallPage() const
    {
        return page(QStringLiteral("http"), QStringLiteral("/blog/how-to-uninstall-zelmora-software/"));
    }

private:
    QUrl page(const QString& scheme, const QString& path) const
    {
        return QUrl(scheme + QLatin1String("://") + host() + path);
    }
};

inline Site makerSite(const QString& siteHost)
{
    return Site { QStringLiteral("https://") + siteHost, QString() };
}

} // namespace mirevo::online
