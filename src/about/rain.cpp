/*
 * Moves drops down a character grid and paints them through a RainTarget. StartMatrix measures the
 * grid and fills the drops; each StepMatrix then paints every drop where it stands before
 * advancing those that are due. No cell contents are kept here, so a letter stays on the target
 * until it is overdrawn, erased or cleared.
 */
#include "rain.h"

namespace mirevo::about {

namespace {

constexpr int EraseDistance = 40;

} // namespace

Rain::Rain(std::function<int(int)> random)
    : m_random(std::move(random))
{
}

void Rain::StartMatrix(int outerWidth, int outerHeight, RainTarget& target)
{
    frameCount = 0;
    bitmapWidth = outerWidth;
    bitmapHeight = outerHeight;
    ResetMatrix(target);
}

void Rain::ResetMatrix(RainTarget& target)
{
    target.clear();
    // The grid keeps the size measured at the start, whatever the window's size now.
    matrixWidth = bitmapWidth / charWidth;
    matrixHeight = bitmapHeight / charHeight;
    InitDrops();
}

void Rain::InitDrops()
{
    dropCount = 0;
    for (int i = 0; i < 2 * matrixWidth; ++i)
        AddDrop();
}

void Rain::AddDrop()
{
    if (dropCount >= MaxDrops || matrixWidth <= 0)
        return;
    TDrop& drop = drops[size_t(dropCount)];
    // Going round the columns twice pairs the drops: with 56 columns, drops 3 and 59 share column
    // 3.
    drop.column = dropCount % matrixWidth;
    drop.row = m_random(matrixHeight);
    drop.speed = m_random(3) + 1;
    drop.brightness = m_random(100);
    ++dropCount;
}

void Rain::StepMatrix(RainTarget& target)
{
    for (int i = 0; i < dropCount; ++i) {
        TDrop& drop = drops[size_t(i)];
        const QChar c = charSet.isEmpty() ? QChar(u' ') : charSet[m_random(int(charSet.size()))];
        DrawDrop(target, drop, c);
        // A drop of speed 3 moves on frames 0, 3 and 6; in between it stays put but still changes
        // its letter.
        if (frameCount % drop.speed != 0)
            continue;
        if (++drop.row > matrixHeight + 1) {
            drop.row = 0;
            drop.speed = m_random(3) + 1;
            drop.brightness = m_random(100);
        }
    }
    ++frameCount;
}

int Rain::eraseRow(int row) const
{
    // With 33 rows, row 0 gives -40, then -6, then 28.
    int e = row - EraseDistance;
    // A loop rather than a modulo: the erase row comes into range a grid's height at a time.
    while (e < 0)
        e += matrixHeight + 1;
    return e;
}

void Rain::DrawDrop(RainTarget& target, const TDrop& drop, QChar c) const
{
    const int x = drop.column * charWidth;
    target.fillCell(x, eraseRow(drop.row) * charHeight, charWidth, charHeight);
    if (drop.row > 0)
        target.drawChar(x, (drop.row - 1) * charHeight, c, trailColor(drop.brightness));
    target.drawChar(x, drop.row * charHeight, c, headColor(drop.brightness));
}

QColor Rain::headColor(int brightness)
{
    const int b = brightness * 255 / 100;
    return QColor(b * 150 / 255, b, b * 100 / 255);
}

QColor Rain::trailColor(int brightness)
{
    // A third of the head's level: brightness 50 gives green 42 here, 127 in the head.
    const int d = brightness * 255 / 100 / 3;
    return QColor(d * 150 / 255, d, d * 100 / 255);
}

} // namespace mirevo::about
