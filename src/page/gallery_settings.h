#pragma once

#include <QString>

namespace mirevo::page {

// What a click on a thumbnail does.
enum class TLinkMode { NoLink, SameTab, NewTab, Popup };

// The layout of a gallery page. The texts are CSS values and HTML fragments that go into the page as typed.
struct TGallerySettings {
    QString ThumbnailHeight = QStringLiteral("100px");
    QString ThumbnailWidth = QStringLiteral("100px");
    int Columns = 5;
    QString BackgroundColor = QStringLiteral("#E6E6FA");
    QString Border = QStringLiteral("1px solid #000000");
    QString Margin = QStringLiteral("10px");
    QString HeaderText = QStringLiteral("My Gallery");
    QString FooterText;
    TLinkMode LinkMode = TLinkMode::Popup;

    bool operator==(const TGallerySettings&) const = default;
};

// The footer of a new gallery: a link to the product's page on the maker's site.
QString defaultFooterText(const QString& siteHost, const QString& product);

} // namespace mirevo::page
