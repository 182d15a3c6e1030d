#include "window/source_marks.h"

#include "display/messages.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVariant>

#include <array>

namespace tarnwick
{

namespace
{

constexpr int kIconPixels = 16;

// A shape that tells the marks apart without its colour: a plus, an equals
// sign, a triangle up or down, a hollow diamond.
QIcon DrawMark(Standing standing)
{
    QPixmap pixmap(kIconPixels * 2, kIconPixels * 2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    const auto pen = [&p](const QColor& color)
    {
        p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
    };
    switch (standing)
    {
    case Standing::OnlyHere:
        pen(QColor(0x2E, 0x8B, 0x3A));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case Standing::Same:
        pen(QColor(0x80, 0x80, 0x80));
        p.drawLine(QPointF(3, 6), QPointF(13, 6));
        p.drawLine(QPointF(3, 10), QPointF(13, 10));
        break;
    case Standing::NewerHere:
    case Standing::OlderHere:
    {
        const bool up = standing == Standing::NewerHere;
        QPainterPath triangle;
        triangle.moveTo(8, up ? 2.5 : 13.5);
        triangle.lineTo(14, up ? 13 : 3);
        triangle.lineTo(2, up ? 13 : 3);
        triangle.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(up ? QColor(0x1F, 0x6F, 0xC8) : QColor(0xD0, 0x7A, 0x12));
        p.drawPath(triangle);
        break;
    }
    case Standing::Differs:
    {
        pen(QColor(0xC0, 0x30, 0x30));
        QPainterPath diamond;
        diamond.moveTo(8, 2.5);
        diamond.lineTo(13.5, 8);
        diamond.lineTo(8, 13.5);
        diamond.lineTo(2.5, 8);
        diamond.closeSubpath();
        p.drawPath(diamond);
        break;
    }
    case Standing::OnlyThere:
        break;
    }
    p.end();
    return QIcon(pixmap);
}

// The height of a line without a mark, measured once on line k with its
// mark taken off.
int UnmarkedHeight(QListWidget& list, int k)
{
    const QVariant known = list.property("unmarkedLineHeight");
    if (known.isValid())
        return known.toInt();
    QListWidgetItem* item = list.item(k);
    item->setIcon(QIcon());
    item->setSizeHint(QSize());
    const int height = list.sizeHintForRow(k);
    list.setProperty("unmarkedLineHeight", height);
    return height;
}

} // namespace

QIcon MarkIcon(Standing standing)
{
    static const std::array<QIcon, 6> icons = {
        DrawMark(Standing::OnlyHere),  DrawMark(Standing::OnlyThere), DrawMark(Standing::Same),
        DrawMark(Standing::NewerHere), DrawMark(Standing::OlderHere), DrawMark(Standing::Differs),
    };
    return icons[static_cast<std::size_t>(standing)];
}

void MarkSourceLines(QListWidget& slist1, const SlotTable& table, bool against)
{
    std::vector<EntryStanding> standings;
    if (against)
        standings = CompareEntries(table.pane(Pane::Source), table.pane(Pane::Destination));
    std::vector<const EntryStanding*> byLine(static_cast<std::size_t>(slist1.count()), nullptr);
    for (const EntryStanding& s : standings)
    {
        if (s.here >= 0 && s.here < slist1.count())
            byLine[static_cast<std::size_t>(s.here)] = &s;
    }
    int height = -1;
    for (int k = 0; k < slist1.count(); ++k)
    {
        QListWidgetItem* item = slist1.item(k);
        const EntryStanding* s = byLine[static_cast<std::size_t>(k)];
        const QIcon icon = s != nullptr ? MarkIcon(s->standing) : QIcon();
        const QString words = s != nullptr ? QString::fromStdString(MarkText(*s)) : QString();
        // Each rebuild of a list marks again; a line whose mark stands is
        // left alone, so the view has nothing to lay out anew.
        if (item->icon().cacheKey() == icon.cacheKey() && item->toolTip() == words)
            continue;
        if (s != nullptr && height < 0)
            height = UnmarkedHeight(slist1, k);
        // A marked line as tall as an unmarked one, so the list shows as
        // many lines either way.
        item->setIcon(icon);
        item->setSizeHint(s == nullptr
                              ? QSize()
                              : QSize(slist1.iconSize().width() + 8 +
                                          slist1.fontMetrics().horizontalAdvance(item->text()),
                                      height));
        item->setToolTip(words);
        item->setData(Qt::AccessibleDescriptionRole, words);
    }
}

void ShowMarksLegend(QWidget* parent)
{
    if (auto* open = parent->findChild<QDialog*>(QStringLiteral("marksLegend")))
    {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* box = new QDialog(parent);
    box->setObjectName(QStringLiteral("marksLegend"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Marks"));
    auto* grid = new QGridLayout(box);
    int row = 0;
    for (const MarkMeaning& meaning : MarkLegend())
    {
        auto* icon = new QLabel(box);
        icon->setPixmap(MarkIcon(meaning.standing).pixmap(kIconPixels, kIconPixels));
        grid->addWidget(icon, row, 0);
        auto* words = new QLabel(QString::fromUtf8(meaning.text), box);
        words->setTextFormat(Qt::PlainText);
        grid->addWidget(words, row, 1);
        ++row;
    }
    box->show();
}

} // namespace tarnwick
