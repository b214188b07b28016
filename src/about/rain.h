#pragma once

#include <QChar>
#include <QColor>
#include <QString>
#include <array>
#include <functional>

namespace mirevo::about {

// Where the rain draws: cells filled black and single characters on a black ground.
class RainTarget {
public:
    virtual ~RainTarget() = default;
    virtual void clear() = 0;
    virtual void fillCell(int x, int y, int width, int height) = 0;
    virtual void drawChar(int x, int y, QChar c, QColor color) = 0;
};

// One falling drop.
struct TDrop {
    qint32 column = 0;
    qint32 row = 0; // of the head, 0 to matrixHeight + 1
    qint32 speed = 1; // moves on ticks that are a multiple of it
    qint32 brightness = 0; // per cent
};

// The falling-letters rain: two drops a column, each a bright head over a dimmer trail, erasing a cell forty
// rows above it.
class Rain {
public:
    static constexpr int MaxDrops = 5000;
    static constexpr int charWidth = 8;
    static constexpr int charHeight = 12;

    // `random(n)` gives a whole number from 0 to n - 1, and 0 for n below 1.
    explicit Rain(std::function<int(int)> random);

    // Starts on a grid measured from the window's outer size.
    void StartMatrix(int outerWidth, int outerHeight, RainTarget& target);
    void ResetMatrix(RainTarget& target);
    void InitDrops();
    void AddDrop();
    void StepMatrix(RainTarget& target);
    void DrawDrop(RainTarget& target, const TDrop& drop, QChar c) const;

    static QColor headColor(int brightness);
    static QColor trailColor(int brightness);
    // The row that a head at `row` erases.
    int eraseRow(int row) const;

    QString charSet = QStringLiteral("zel");
    std::array<TDrop, MaxDrops> drops {};
    int dropCount = 0;
    int frameCount = 0;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    int matrixWidth = 0;
    int matrixHeight = 0;

private:
    std::function<int(int)> m_random;
};

} // namespace mirevo::about
