/*
 * Draws a small icon for each kind of mark and puts icons and words on the lines of a pane's list.
 * MarkLines compares the two panes, picks one icon per line and writes to an item only when its
 * icon or words have changed. That test relies on MarkIcon handing out the same cached icon for
 * the same mark, so icons are drawn once and kept. The legend box takes its pictures from the same
 * cache.
 */
#include "window/source_marks.h"

#include "display/listing.h"
#include "display/messages.h"
#include "edit/pane_edits.h"
#include "edit/repeats.h"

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
// sign, a triangle up or down, a hollow diamond, a barred circle; a dot in
// the corner for a save the list holds more than once. Each drawn on a
// light halo, so that it stands out on a selected line's colour too.
QIcon DrawMark(MarkKind kind, bool repeated)
{
    // Twice the nominal size, to stay sharp on dense screens. With the scale below, the shapes are
    // given in units of a 16 by 16 square: the centre (8, 8) lands on pixel (16, 16).
    QPixmap pixmap(kIconPixels * 2, kIconPixels * 2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    const QColor halo(255, 255, 255, 200);
    // Runs draw twice, first with a wide light pen and then with a narrower coloured one. Widths
    // of 4.5 and 2.5 leave a halo of 1 unit on either side of the line.
    const auto stroke = [&p, &halo](const QColor& color, const auto& draw)
    {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(halo, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        draw();
        p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        draw();
    };
    switch (kind)
    {
    case MarkKind::New:
        stroke(QColor(0x2E, 0x8B, 0x3A),
               [&p]
               {
                   p.drawLine(QPointF(8, 3), QPointF(8, 13));
                   p.drawLine(QPointF(3, 8), QPointF(13, 8));
               });
        break;
    case MarkKind::Same:
        stroke(QColor(0x80, 0x80, 0x80),
               [&p]
               {
                   p.drawLine(QPointF(3, 6), QPointF(13, 6));
                   p.drawLine(QPointF(3, 10), QPointF(13, 10));
               });
        break;
    case MarkKind::More:
    case MarkKind::Less:
    {
        const bool up = kind == MarkKind::More;
        QPainterPath triangle;
        // The y axis points down, so the tip at 2.5 over a base at 13 points up, and the tip at
        // 13.5 under a base at 3 points down.
        triangle.moveTo(8, up ? 2.5 : 13.5);
        triangle.lineTo(14, up ? 13 : 3);
        triangle.lineTo(2, up ? 13 : 3);
        triangle.closeSubpath();
        p.setPen(QPen(halo, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(up ? QColor(0x1F, 0x6F, 0xC8) : QColor(0xD0, 0x7A, 0x12));
        p.drawPath(triangle);
        break;
    }
    case MarkKind::Differs:
    {
        QPainterPath diamond;
        diamond.moveTo(8, 2.5);
        diamond.lineTo(13.5, 8);
        diamond.lineTo(8, 13.5);
        diamond.lineTo(2.5, 8);
        diamond.closeSubpath();
        stroke(QColor(0xC0, 0x30, 0x30), [&p, &diamond] { p.drawPath(diamond); });
        break;
    }
    case MarkKind::NeverCopied:
        stroke(QColor(0x60, 0x60, 0x60),
               [&p]
               {
                   p.drawEllipse(QPointF(8, 8), 5, 5);
                   p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
               });
        break;
    case MarkKind::Repeated:
        break;
    }
    // MarkKind::Repeated has no shape of its own, so it gets the dot whatever the flag says;
    // without it the icon would be blank.
    if (repeated || kind == MarkKind::Repeated)
    {
        p.setPen(QPen(halo, 1));
        p.setBrush(QColor(0x7A, 0x2E, 0x9E));
        p.drawEllipse(QPointF(13, 3), 2.6, 2.6);
    }
    // The painter has to finish before the pixmap is copied into the icon.
    p.end();
    QIcon icon(pixmap);
    // The same pixmap when selected: the style would tint it with the
    // selection's colour.
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

MarkKind KindOf(Standing standing)
{
    switch (standing)
    {
    case Standing::Same:
        return MarkKind::Same;
    case Standing::NewerHere:
        return MarkKind::More;
    case Standing::OlderHere:
        return MarkKind::Less;
    case Standing::Differs:
        return MarkKind::Differs;
    // Both fall through to New; a comparison has no separate shape for an entry found in one pane
    // only.
    case Standing::OnlyHere:
    case Standing::OnlyThere:
        break;
    }
    return MarkKind::New;
}

// The height of a line without a mark, measured once on line k with its
// mark taken off.
int UnmarkedHeight(QListWidget& list, int k)
{
    const QVariant known = list.property("unmarkedLineHeight");
    if (known.isValid())
        return known.toInt();
    QListWidgetItem* item = list.item(k);
    // A mark or an earlier size hint would change the measurement, so both are cleared. The caller
    // must set them again afterwards, as MarkLines does.
    item->setIcon(QIcon());
    item->setSizeHint(QSize());
    const int height = list.sizeHintForRow(k);
    list.setProperty("unmarkedLineHeight", height);
    return height;
}

} // namespace

QIcon MarkIcon(MarkKind kind, bool repeated)
{
    // One for each kind that DrawMark handles, with two places per kind, plain and dotted. A kind
    // of value 3 uses places 6 and 7; a new kind needs this number raised, or its index runs past
    // the array.
    constexpr std::size_t kKinds = 7;
    static std::array<QIcon, kKinds * 2> icons;
    QIcon& icon = icons[static_cast<std::size_t>(kind) * 2 + (repeated ? 1 : 0)];
    if (icon.isNull())
        icon = DrawMark(kind, repeated);
    return icon;
}

QIcon MarkIcon(Standing standing)
{
    return MarkIcon(KindOf(standing), false);
}

void MarkLines(QListWidget& list, Pane pane, const SlotTable& table, bool against)
{
    const PaneSlots& here = table.pane(pane);
    const PaneSlots& there = table.pane(pane == Pane::Source ? Pane::Destination : Pane::Source);
    std::vector<EntryStanding> standings;
    if (against)
        standings = CompareEntries(here, there);
    // Standings by line number. The pointers lead into standings, which must not be changed while
    // they are in use; a line without a standing keeps nullptr.
    std::vector<const EntryStanding*> byLine(static_cast<std::size_t>(list.count()), nullptr);
    for (const EntryStanding& s : standings)
    {
        if (s.here >= 0 && s.here < list.count())
            byLine[static_cast<std::size_t>(s.here)] = &s;
    }
    int height = -1;
    // Stops at the shorter of the two, so a list that is out of step with its pane is not read
    // past either end.
    for (int k = 0; k < list.count() && k < CountSlots(here); ++k)
    {
        QListWidgetItem* item = list.item(k);
        const SlotRecord& entry = here[static_cast<std::size_t>(k)];
        LineMark mark;
        mark.standing = byLine[static_cast<std::size_t>(k)];
        mark.neverCopied = CheckCopy(0, TitleText(entry.header)) == CopyRefusal::Cfg;
        mark.sameHere = LinesOfSave(here, k);
        if (against)
            mark.sameThere = LinesOfSaveIn(there, entry);
        const bool repeated = mark.sameHere.size() > 1;
        QIcon icon;
        // One shape per line, in this order: never copied wins over a standing, and a repeat alone
        // shows only when there is neither. A CFG line held twice gets the barred circle with the
        // dot, not its standing.
        if (mark.neverCopied)
            icon = MarkIcon(MarkKind::NeverCopied, repeated);
        else if (mark.standing != nullptr)
            icon = MarkIcon(KindOf(mark.standing->standing), repeated);
        else if (repeated)
            icon = MarkIcon(MarkKind::Repeated, false);
        const QString words = QString::fromStdString(LineMarkText(mark, pane));
        // Each rebuild of a list marks again; a line whose mark stands is
        // left alone, so the view has nothing to lay out anew.
        if (item->icon().cacheKey() == icon.cacheKey() && item->toolTip() == words)
            continue;
        // Measured only when a line first needs a mark. This clears the item's icon and size hint,
        // which are both set just below.
        if (!icon.isNull() && height < 0)
            height = UnmarkedHeight(list, k);
        // A marked line as tall as an unmarked one, so the list shows as
        // many lines either way.
        item->setIcon(icon);
        // An invalid size gives an unmarked line back its default hint. A marked one gets a width
        // for icon, gap and text: with an icon size of 16 and a text 100 wide, 16 + 8 + 100 = 124.
        item->setSizeHint(icon.isNull()
                              ? QSize()
                              : QSize(list.iconSize().width() + 8 +
                                          list.fontMetrics().horizontalAdvance(item->text()),
                                      height));
        item->setToolTip(words);
        item->setData(Qt::AccessibleDescriptionRole, words);
    }
}

void ShowMarksLegend(QWidget* parent)
{
    // At most one legend per parent: an open one is brought forward. A closed one is deleted
    // through WA_DeleteOnClose, so it isn't found here and a new one is built.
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
        icon->setPixmap(MarkIcon(meaning.kind, false).pixmap(kIconPixels, kIconPixels));
        grid->addWidget(icon, row, 0);
        auto* words = new QLabel(QString::fromUtf8(meaning.text), box);
        words->setTextFormat(Qt::PlainText);
        grid->addWidget(words, row, 1);
        ++row;
    }
    box->show();
}

} // namespace tarnwick
