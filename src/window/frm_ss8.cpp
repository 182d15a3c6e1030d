#include "window/frm_ss8.h"

#include "display/details.h"
#include "display/messages.h"
#include "edit/copy_newer.h"
#include "settings/setting_keys.h"
#include "settings/settings.h"
#include "window/about.h"
#include "window/backups_dialog.h"
#include "window/compare_commands.h"
#include "window/destination_edits.h"
#include "window/drag_drop.h"
#include "window/entry_menus.h"
#include "window/file_watch.h"
#include "window/lock_wait.h"
#include "window/pane_lists.h"
#include "window/qt_prompts.h"
#include "window/repeat_note.h"
#include "window/source_marks.h"
#include "window/widget_adapters.h"
#include "window/window_commands.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdint>

namespace tarnwick
{

namespace
{

// The layout is drawn in twips, 15 to a device-independent pixel.
constexpr int Px(int twips)
{
    return (2 * twips + 15) / 30;
}

QRect Twips(int left, int top, int width, int height)
{
    return {Px(left), Px(top), Px(width), Px(height)};
}

QPoint TwipsPoint(int x, int y)
{
    return {Px(x), Px(y)};
}

// An etched line is a dark line with a light one beside it, in the
// palette's shades, so that it reads under a dark theme as well.
struct EtchedLine
{
    bool light;
    int x1, y1, x2, y2;
};

QColor EtchShade(const QPalette& palette, bool light)
{
    return palette.color(light ? QPalette::Light : QPalette::Dark);
}

// The statistics bay's outline, continuing Frame2's border to the right.
constexpr EtchedLine kBayLines[] = {
    {false, 9590, 210, 7320, 210},   // Line3
    {true, 9600, 225, 7365, 225},    // Line4
    {false, 9590, 210, 9590, 1320},  // Line5
    {true, 9600, 240, 9600, 1320},   // Line6
    {false, 9590, 1320, 7395, 1320}, // Line1
    {true, 9600, 1335, 7440, 1335},  // Line2
};

QString Str(const char* text)
{
    return QString::fromUtf8(text);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect geometry,
                        const char* accessibleName)
{
    auto* button = new QPushButton(Str(caption), parent);
    button->setObjectName(Str(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(Str(accessibleName));
    return button;
}

QListWidget* MakeList(QWidget* parent, const char* name, QRect geometry, const char* accessibleName)
{
    auto* list = new EntryList(parent);
    list->setObjectName(Str(name));
    list->setGeometry(geometry);
    list->setAccessibleName(Str(accessibleName));
    list->setFocusPolicy(Qt::StrongFocus);
    return list;
}

// How high a details list must be to show all its lines, frame included,
// in the font it has.
int DetailsHeight(QListWidget& list)
{
    list.ensurePolished();
    list.addItem(QStringLiteral("0"));
    const int row = list.sizeHintForRow(0);
    delete list.takeItem(0);
    return kDetailLines * row + 2 * list.frameWidth();
}

QLineEdit* MakePathBox(QWidget* parent, const char* name, const char* accessibleName)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(Str(name));
    box->setGeometry(Twips(120, 240, 3375, 285));
    box->setAccessibleName(Str(accessibleName));
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    new RefuseTyping(box);
    return box;
}

// A frame drawn etched, its border at half the caption's height, so that the
// statistics bay's lines continue it exactly.
class EtchedFrame : public QGroupBox
{
  public:
    using QGroupBox::QGroupBox;

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The frame lies above the bay's lines where they reach under it.
        painter.fillRect(rect(), palette().window());
        const int top = Px(90);
        const QRect outline = rect().adjusted(0, top, -2, -2);
        painter.setPen(EtchShade(palette(), false));
        painter.drawRect(outline);
        painter.setPen(EtchShade(palette(), true));
        painter.drawRect(outline.translated(1, 1));

        const QFontMetrics metrics(font());
        const QRect caption(Px(120) - 2, top - metrics.height() / 2,
                            metrics.horizontalAdvance(title()) + 4, metrics.height());
        painter.fillRect(caption, palette().window());
        painter.setPen(palette().windowText().color());
        painter.drawText(caption, Qt::AlignCenter, title());
    }
};

// The window below its menu bar: the controls, and the statistics bay's
// lines drawn on its surface.
class ClientArea : public QWidget
{
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        QPainter painter(this);
        for (const EtchedLine& line : kBayLines)
        {
            painter.setPen(EtchShade(palette(), line.light));
            painter.drawLine(TwipsPoint(line.x1, line.y1), TwipsPoint(line.x2, line.y2));
        }
    }
};

QGroupBox* MakeFrame(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* frame = new EtchedFrame(Str(caption), parent);
    frame->setObjectName(Str(name));
    frame->setGeometry(geometry);
    frame->setFocusPolicy(Qt::NoFocus);
    return frame;
}

// The layout was drawn for a narrower dialog font than a Linux desktop's.
// Sized in device-independent pixels, like the layout, so that a desktop's
// font DPI cannot push text out of its fixed box.
QFont WindowFont(QFont font)
{
    font.setPixelSize(kWindowFontPixels);
    return font;
}

// The statistics of a destination twice the image's size must fit the
// narrow bay; the same letters, set a little narrower, do.
QFont StatsFont(QFont font)
{
    font.setStretch(kStatsFontStretch);
    return font;
}

QFont Label1Font(const QFont& dialogFont)
{
    QFont font = dialogFont;
    const QString classic = QStringLiteral("MS Sans Serif");
    // Only a font installed under that name: hasFamily would also ask
    // fontconfig for a substitute, a run of its rules on every start.
    if (QFontDatabase::families().contains(classic, Qt::CaseInsensitive))
    {
        font = QFont(classic);
        font.setPointSizeF(8.25);
    }
    font.setBold(true);
    return font;
}

// The window icon's sizes, rendered from the artwork at build time.
struct IconPixels
{
    int size;
    const std::uint32_t* pixels;
};
#include "window/icon_pixels.inc"

} // namespace

QIcon EmbeddedIcon()
{
    // Made from pixels compiled in: reading an image file would make Qt look
    // through its image-format plugins on the way to the first paint.
    QIcon icon;
    for (const IconPixels& image : kIconImages)
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image.pixels),
                                                 image.size, image.size, QImage::Format_ARGB32)));
    return icon;
}

FrmSS8::FrmSS8(FrmSS8Setup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      appTitle_(setup.appTitle.isNull() ? QCoreApplication::applicationName() : setup.appTitle),
      endProgram_(setup.endProgram ? std::move(setup.endProgram) : [] { QCoreApplication::quit(); })
{
    setObjectName(QStringLiteral("FrmSS8"));
    // The caption, and "*" after it while the Destination has unsaved edits.
    setWindowTitle(QStringLiteral("Save State/SRAM Manager for Marlix 8.[*]"));
    // The program sets the cartridge on the application, for its message
    // boxes and dialogs too; a host that sets none still shows it here.
    if (QGuiApplication::windowIcon().isNull())
        setWindowIcon(EmbeddedIcon());
    setFixedSize(kClientWidth, kMenuBarHeight + kClientHeight);
    setFont(WindowFont(font()));

    if (setup.messages == nullptr)
        ownMessages_ = std::make_unique<QtMessageBox>(this, appTitle_);
    if (setup.dialog == nullptr)
        ownDialog_ = std::make_unique<QtFileDialog>(this);
    messages_ = setup.messages != nullptr ? setup.messages : ownMessages_.get();
    if (setup.entryDialog == nullptr)
        ownEntryDialog_ = std::make_unique<QtEntryFileDialog>(this);
    entryDialog_ = setup.entryDialog != nullptr ? setup.entryDialog : ownEntryDialog_.get();

    CreateWidgets();

    FileSystem& fs = setup.fs != nullptr ? *setup.fs : WindowFileSystem();
    std::string settingsFile =
        setup.settingsFile.empty() ? SettingsFilePath(fs) : std::move(setup.settingsFile);
    files_ = std::make_unique<FileControls>(FileControls{
        table_, *sourcePath_, *destPath_, *slist1Box_, *slist2Box_, *statsCaption_, *messages_,
        setup.dialog != nullptr ? *setup.dialog : *ownDialog_, std::move(settingsFile), fs,
        setup.backupFolder.empty() ? BackupFolder() : std::move(setup.backupFolder)});

    files_->unsaved.onChange = [this](bool unsaved) { setWindowModified(unsaved); };

    ConnectWidgets();
    ConnectDrops();
    ConnectCommands();
    menuBar_->setGeometry(0, 0, kClientWidth, kMenuBarHeight);
    ConnectWatch();
    ConnectRepeats();
    SetTabOrder();
    LoadStep();
    tSource_->setFocus(Qt::OtherFocusReason);
    CenterOnOwner();
}

FrmSS8::~FrmSS8()
{
    // The lists outlive the panes they mark by a moment: the children go
    // after the members.
    for (QListWidget* list : {slist1_, slist2_})
        list->model()->disconnect(this);
    // The focus leaves the controls as they go.
    QObject::disconnect(qApp, nullptr, this, nullptr);
}

void FrmSS8::CreateWidgets()
{
    // The client area lies below the menu bar, laid out as it always was.
    client_ = new ClientArea(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setGeometry(0, kMenuBarHeight, kClientWidth, kClientHeight);

    // Created in screen order; later siblings lie above earlier ones.
    QGroupBox* frame1 = MakeFrame(client_, "Frame1", "Source", Twips(120, 120, 3615, 4215));
    tSource_ = MakePathBox(frame1, "tSource", "Source file");
    loadSourceButton_ =
        MakeButton(frame1, "Command1", "Load", Twips(120, 600, 735, 255), "Load source");
    browseSourceButton_ =
        MakeButton(frame1, "Command2", "...", Twips(960, 600, 255, 255), "Browse source");
    copyButton_ =
        MakeButton(frame1, "Command3", ">>", Twips(2760, 600, 735, 255), "Copy to destination");
    slist1_ = MakeList(frame1, "slist1", Twips(120, 960, 3375, 2010), "Source entries");
    // The marks against the Destination no taller than a line of text, so
    // the list shows as many lines with them as without.
    const int markSide = slist1_->fontMetrics().ascent();
    slist1_->setIconSize(QSize(markSide, markSide));
    list2_ = MakeList(frame1, "List2", Twips(120, 3120, 3375, 1035), "Source entry details");

    QGroupBox* frame2 = MakeFrame(client_, "Frame2", "Destination", Twips(3840, 120, 3615, 4215));
    tDest_ = MakePathBox(frame2, "tDest", "Destination file");
    loadDestButton_ =
        MakeButton(frame2, "Command6", "Load", Twips(120, 600, 735, 255), "Load destination");
    saveButton_ =
        MakeButton(frame2, "Command7", "Save", Twips(960, 600, 735, 255), "Save destination");
    browseDestButton_ =
        MakeButton(frame2, "Command5", "...", Twips(1800, 600, 255, 255), "Browse destination");
    slist2_ = MakeList(frame2, "slist2", Twips(120, 960, 3375, 1815), "Destination entries");
    slist2_->setIconSize(QSize(markSide, markSide));
    deleteButton_ = MakeButton(frame2, "Command8", "Del", Twips(120, 2760, 615, 255), "Delete");
    upButton_ = MakeButton(frame2, "Command9", "up", Twips(2280, 2760, 615, 255), "Move up");
    downButton_ = MakeButton(frame2, "Command10", "down", Twips(2880, 2760, 615, 255), "Move down");
    list3_ = MakeList(frame2, "List3", Twips(120, 3120, 3375, 1035), "Destination entry details");
    // A system font with taller lines than the layout allows for (Windows'
    // own) would leave a details line behind a scroll bar: the details lists
    // grow upward instead, and the entry lists and the buttons above them in
    // their frames give up the room. The frames and the client area stay.
    if (const int taller = DetailsHeight(*list2_) - list2_->height(); taller > 0)
    {
        for (QWidget* details : {list2_, list3_})
            details->setGeometry(details->geometry().adjusted(0, -taller, 0, 0));
        for (QWidget* entries : {slist1_, slist2_})
            entries->resize(entries->width(), entries->height() - taller);
        for (QWidget* button : {deleteButton_, upButton_, downButton_})
            button->move(button->x(), button->y() - taller);
    }

    // Opens the frame's right border into the statistics bay.
    auto* picture1 = new QWidget(frame2);
    picture1->setObjectName(QStringLiteral("Picture1"));
    picture1->setGeometry(Twips(3500, 120, 135, 1073));
    picture1->setAutoFillBackground(true);
    picture1->setFocusPolicy(Qt::NoFocus);
    picture1->raise();

    auto* label1 = new QLabel(QStringLiteral("Dest. File Stats"), client_);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(Twips(7440, 360, 2055, 900));
    label1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1->setFont(Label1Font(font()));

    ldeststats_ = new QLabel(client_);
    ldeststats_->setObjectName(QStringLiteral("ldeststats"));
    ldeststats_->setGeometry(Twips(7560, 600, 1855, 615));
    ldeststats_->setFont(StatsFont(font()));
    ldeststats_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ldeststats_->setTextFormat(Qt::PlainText);
    // A screen reader reads the statistics themselves as the name.
    ldeststats_->setAccessibleDescription(QStringLiteral("Destination statistics"));
    ldeststats_->raise();

    closeButton_ = MakeButton(client_, "Command4", "Close", Twips(7560, 1440, 1215, 375), "Close");
    infoButton_ = MakeButton(client_, "cInfo", "Info", Twips(7560, 1920, 1215, 375), "Info");
    infoButton_->setVisible(false);

    slist1Box_ = new ListWidgetBox(slist1_, ListWidgetBox::Lines::Several);
    slist2Box_ = new ListWidgetBox(slist2_, ListWidgetBox::Lines::Several);
    list2Box_ = new ListWidgetBox(list2_);
    list3Box_ = new ListWidgetBox(list3_);
    statsCaption_ = std::make_unique<LabelCaption>(ldeststats_);
    sourcePath_ = std::make_unique<LineEditPath>(tSource_);
    destPath_ = std::make_unique<LineEditPath>(tDest_);
}

void FrmSS8::ConnectWidgets()
{
    slist1Box_->SetOnClick([this]
                           { ShowSelectedDetails(table_, Pane::Source, *slist1Box_, *list2Box_); });
    slist2Box_->SetOnClick(
        [this] { ShowSelectedDetails(table_, Pane::Destination, *slist2Box_, *list3Box_); });

    // Each line's mark follows every rebuild of either list, which follows
    // every change of either pane.
    const auto remark = [this]
    {
        // Only once a rebuild is done: a list still short of its pane's
        // entries is being refilled.
        if (slist1_->count() != CountSlots(table_, Pane::Source) ||
            slist2_->count() != CountSlots(table_, Pane::Destination))
            return;
        // A pane is there to compare with once it was loaded or holds entries.
        const auto there = [this](Pane pane)
        {
            return !files_->loaded[static_cast<std::size_t>(pane)].path.empty() ||
                   CountSlots(table_, pane) > 0;
        };
        MarkLines(*slist1_, Pane::Source, table_, there(Pane::Destination));
        MarkLines(*slist2_, Pane::Destination, table_, there(Pane::Source));
    };
    for (QListWidget* list : {slist1_, slist2_})
    {
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, remark);
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, remark);
        connect(list->model(), &QAbstractItemModel::modelReset, this, remark);
    }
}

void FrmSS8::RunEdit(const DestinationEdit& action, std::string_view command)
{
    EditDestination(*files_, *list3Box_, action, command);
}

void FrmSS8::ConnectDrops()
{
    // A drop is acted on once the drag is over, so that no message box
    // opens while the file manager or the list still waits for its end.
    const auto later = [this](std::function<void()> action)
    { QTimer::singleShot(0, this, std::move(action)); };
    const auto filesTo = [this, later](Pane pane)
    {
        return [this, later, pane](const DroppedFiles& dropped)
        { later([this, pane, dropped] { OpenFiles(pane, dropped.files, dropped.notLocal); }); };
    };
    new FileDropFilter(tSource_, filesTo(Pane::Source));
    new FileDropFilter(tDest_, filesTo(Pane::Destination));

    using Use = EntryList::DropUse;
    auto& source = static_cast<EntryList&>(*slist1_);
    auto& dest = static_cast<EntryList&>(*slist2_);
    source.SetDragsLines(true);
    dest.SetDragsLines(true);
    source.SetDragData([this](const std::vector<int>& rows)
                       { return LineDragData(Pane::Source, rows); });
    dest.SetDragData([this](const std::vector<int>& rows)
                     { return LineDragData(Pane::Destination, rows); });
    source.SetDropHandler({[](const QMimeData& mime) {
                               return FilesOf(mime) && !IsEntryDrag(mime) ? Use::WholeList
                                                                          : Use::Refuse;
                           },
                           [onFiles = filesTo(Pane::Source)](const QMimeData& mime, int)
                           { onFiles(*FilesOf(mime)); }});
    // A line of this window is copied or moved; the block file that a line
    // of another window carries is imported like any dropped file.
    dest.SetDropHandler(
        {[this](const QMimeData& mime)
         {
             if (DraggedLines(mime, *slist2_))
                 return Use::AtGap;
             return DraggedLines(mime, *slist1_) || FilesOf(mime) ? Use::WholeList : Use::Refuse;
         },
         [this, later](const QMimeData& mime, int gap)
         {
             if (std::optional<std::vector<int>> lines = DraggedLines(mime, *slist1_))
                 later([this, s = std::move(*lines)] { CopyDroppedLines(s); });
             else if (std::optional<std::vector<int>> from = DraggedLines(mime, *slist2_))
                 later([this, k = std::move(*from), gap] { MoveDroppedLines(k, gap); });
             else if (const std::optional<DroppedFiles> files = FilesOf(mime))
                 later([this, dropped = *files]
                       { DropOnDestination(*files_, dropped.files, dropped.notLocal); });
         }});
}

namespace
{

// Selects lines as a drag took them, unless they are selected already;
// false when the list no longer holds them all.
bool SelectDragged(ListBox& list, const std::vector<int>& lines)
{
    if (lines.empty() || lines.back() >= list.ListCount())
        return false;
    if (list.SelectedIndices() != lines)
        SelectLines(list, lines, lines.front());
    return true;
}

} // namespace

// Source lines dropped on the destination are copied as ">>" copies them.
void FrmSS8::CopyDroppedLines(const std::vector<int>& lines)
{
    if (SelectDragged(*slist1Box_, lines))
        commands_->Find("copyToDestination")->run(slist1_);
}

// Destination lines dropped elsewhere in their list move there together;
// the other lines keep their order.
void FrmSS8::MoveDroppedLines(const std::vector<int>& lines, int gap)
{
    if (SelectDragged(*slist2Box_, lines))
        RunEdit([gap](SlotTable& table, EditControls& c) { MoveToGap(table, c, gap); }, "Move");
}

QMimeData* FrmSS8::LineDragData(Pane pane, const std::vector<int>& rows)
{
    const QListWidget& list = pane == Pane::Source ? *slist1_ : *slist2_;
    const PaneSlots& slots = table_.pane(pane);
    std::vector<int> entries;
    for (const int row : rows)
    {
        if (row < CountSlots(slots))
            entries.push_back(row);
    }
    const std::vector<std::string> names = BlockFileNames(slots, entries);
    std::vector<DragFolder::Entry> files;
    for (std::size_t i = 0; i < entries.size(); ++i)
        files.push_back({&slots[static_cast<std::size_t>(entries[i])], names[i]});
    // Made at the first drag: a temporary folder's random name and its
    // creation would otherwise delay the window's first frame.
    if (dragFolder_ == nullptr)
        dragFolder_ = std::make_unique<DragFolder>();
    return EntryDragData(list, rows, dragFolder_->Write(files));
}

QListWidget* FrmSS8::CurrentList() const
{
    if (slist1_->hasFocus())
        return slist1_;
    if (slist2_->hasFocus())
        return slist2_;
    return lastList_ != nullptr ? lastList_ : slist2_;
}

ListWidgetBox& FrmSS8::BoxOf(QListWidget* list) const
{
    return list == slist1_ ? *slist1Box_ : *slist2Box_;
}

void FrmSS8::ConnectCommands()
{
    commands_ = new CommandTable(this, [this] { return CurrentList(); });
    const auto fixed = [](const char* text)
    { return [text](QListWidget*) { return QString::fromUtf8(text); }; };
    const auto always = [](std::function<void()> run)
    { return [run = std::move(run)](QListWidget*) { run(); }; };
    const auto edit = [this](void (*action)(SlotTable&, EditControls&), const char* command)
    { return [this, action, command](QListWidget*) { RunEdit(action, command); }; };
    const auto paneOf = [this](QListWidget* list)
    { return list == slist1_ ? Pane::Source : Pane::Destination; };
    const auto anySelected = [this](QListWidget* list)
    { return !BoxOf(list).SelectedIndices().empty(); };
    const auto stepText = [this](const char* verb, bool undo)
    {
        return [this, verb, undo](QListWidget*)
        {
            const std::string_view label =
                undo ? files_->history.UndoLabel() : files_->history.RedoLabel();
            QString text = QString::fromUtf8(verb);
            if (!label.empty())
                text += QLatin1Char(' ') +
                        QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()))
                            .replace(QLatin1Char('&'), QStringLiteral("&&"));
            return text;
        };
    };
    const auto key = [](QKeyCombination k) { return std::vector<QKeyCombination>{k}; };
    using KP = KeyPlace;

    std::vector<WindowCommand> table = {
        {"loadSource",
         fixed("Load &Source"),
         {},
         KP::Window,
         {},
         always([this] { Load(*files_, Pane::Source); })},
        // The "..." buttons' own, on no menu.
        {"browseSource",
         fixed("Browse Source"),
         {},
         KP::Window,
         {},
         always([this] { Browse(*files_, Pane::Source); })},
        {"browseDestination",
         fixed("Browse Destination"),
         {},
         KP::Window,
         {},
         always([this] { Browse(*files_, Pane::Destination); })},
        {"loadDestination",
         fixed("Load &Destination"),
         {},
         KP::Window,
         {},
         always([this] { Load(*files_, Pane::Destination); })},
        {"save",
         fixed("&Save"),
         key(Qt::CTRL | Qt::Key_S),
         KP::Window,
         {},
         always([this] { Save(*files_); })},
        {"backups", fixed("&Backups..."), key(Qt::CTRL | Qt::Key_B), KP::Window,
         [this](QListWidget*) { return !files_->tDest.Text().empty(); },
         always([this] { ShowBackups(); })},
        {"exit",
         [this](QListWidget*) { return Standalone() ? tr("E&xit") : tr("&Close"); },
         {},
         KP::Window,
         {},
         always([this] { CloseOrExit(); })},
        {"undo", stepText("&Undo", true), key(Qt::CTRL | Qt::Key_Z), KP::Window,
         [this](QListWidget*) { return files_->history.CanUndo(); },
         always([this] { UndoEdit(*files_, *list3Box_); })},
        {"redo",
         stepText("&Redo", false),
         {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y},
         KP::Window,
         [this](QListWidget*) { return files_->history.CanRedo(); },
         always([this] { RedoEdit(*files_, *list3Box_); })},
        {"copyToDestination",
         fixed("&Copy to Destination"),
         {},
         KP::Window,
         [this](QListWidget*) { return !slist1Box_->SelectedIndices().empty(); },
         edit(&CopyEntry, "Copy")},
        {"copyNewer", fixed("Copy &Newer"), key(Qt::CTRL | Qt::Key_N), KP::Window,
         [this](QListWidget*)
         {
             PaneSlots dest = table_.pane(Pane::Destination);
             return CopyNewer(table_.pane(Pane::Source), dest).changed();
         },
         always([this] { CopyNewerEntries(*files_, *list3Box_); })},
        {"deleteEntry", fixed("&Delete"), key(QKeyCombination(Qt::Key_Delete)), KP::Destination,
         [this](QListWidget*) { return !slist2Box_->SelectedIndices().empty(); },
         edit(&DeleteEntry, "Delete")},
        {"moveUp", fixed("Move &Up"), key(Qt::CTRL | Qt::Key_Up), KP::Destination,
         [this](QListWidget*) { return CanMoveUp(*slist2Box_); }, edit(&MoveUp, "Move Up")},
        {"moveDown", fixed("Move Do&wn"), key(Qt::CTRL | Qt::Key_Down), KP::Destination,
         [this](QListWidget*) { return CanMoveDown(*slist2Box_); }, edit(&MoveDown, "Move Down")},
        {"selectAll", fixed("Select &All"), key(Qt::CTRL | Qt::Key_A), KP::Lists,
         [](QListWidget* list) { return list->count() > 0; },
         [this](QListWidget* list)
         {
             ListWidgetBox& box = BoxOf(list);
             std::vector<int> all(static_cast<std::size_t>(box.ListCount()));
             for (std::size_t k = 0; k < all.size(); ++k)
                 all[k] = static_cast<int>(k);
             SelectLines(box, all, box.ListIndex());
         }},
        {"exportEntry",
         [this](QListWidget* list)
         {
             return BoxOf(list != nullptr ? list : CurrentList()).SelectedIndices().size() > 1
                        ? tr("&Export Entries...")
                        : tr("&Export Entry...");
         },
         key(Qt::CTRL | Qt::Key_E), KP::Lists, anySelected,
         [this, paneOf](QListWidget* list) { ExportEntry(*files_, *entryDialog_, paneOf(list)); }},
        {"importEntries",
         fixed("&Import Entries..."),
         key(Qt::CTRL | Qt::Key_I),
         KP::Window,
         {},
         always([this] { ImportEntries(*files_, *entryDialog_); })},
        {"replaceRepeat",
         fixed("&Replace Earlier Copy"),
         {},
         KP::Window,
         [this](QListWidget*) { return !files_->repeats.empty(); },
         always([this] { ReplaceRepeats(*files_, *list3Box_); })},
        {"marks", fixed("&Marks"), {}, KP::Window, {}, always([this] { ShowMarksLegend(this); })},
        {"about",
         fixed("&About Tarnwick"),
         {},
         KP::Window,
         [this](QListWidget*) { return Standalone(); },
         always([this] { ShowInfo(); })},
    };
    for (WindowCommand& command : table)
        commands_->Add(std::move(command));

    menuBar_ = commands_->MakeMenuBar(
        this,
        {{"&File",
          "fileMenu",
          {"loadSource", "loadDestination", "save", nullptr, "backups", nullptr, "exit"}},
         {"&Edit",
          "editMenu",
          {"undo", "redo", nullptr, "copyToDestination", "copyNewer", nullptr, "deleteEntry",
           "moveUp", "moveDown", nullptr, "selectAll", nullptr, "exportEntry", "importEntries"}},
         {"&Help", "helpMenu", {"marks", "about"}}});

    static const MenuLayout sourceMenu{
        "", "", {"exportEntry", "copyNewer", nullptr, "copyToDestination", nullptr, "marks"}};
    static const MenuLayout destMenu{"",
                                     "",
                                     {"undo", "redo", nullptr, "exportEntry", "importEntries",
                                      "copyNewer", "replaceRepeat", nullptr, "deleteEntry",
                                      "moveUp", "moveDown", nullptr, "backups", "marks"}};
    new EntryMenu(slist1_, [this] { return commands_->Items(sourceMenu, slist1_); });
    new EntryMenu(slist2_, [this] { return commands_->Items(destMenu, slist2_); });

    // Each button runs its command of the table, as its menu item and its
    // key do.
    const std::pair<QPushButton*, const char*> buttons[] = {
        {loadSourceButton_, "loadSource"},
        {browseSourceButton_, "browseSource"},
        {copyButton_, "copyToDestination"},
        {closeButton_, "exit"},
        {browseDestButton_, "browseDestination"},
        {loadDestButton_, "loadDestination"},
        {saveButton_, "save"},
        {deleteButton_, "deleteEntry"},
        {upButton_, "moveUp"},
        {downButton_, "moveDown"},
        {infoButton_, "about"},
    };
    for (const auto& [button, name] : buttons)
    {
        const WindowCommand* command = commands_->Find(name);
        connect(button, &QPushButton::clicked, this, [run = command->run] { run(nullptr); });
    }

    // The keys: each list's own, and the window's in every control that
    // takes the focus.
    for (QWidget* widget : client_->findChildren<QWidget*>())
    {
        if (widget->focusPolicy() == Qt::NoFocus || widget->isWindow())
            continue;
        commands_->HandleKeys(widget, widget == slist2_   ? KP::Destination
                                      : widget == slist1_ ? KP::Lists
                                                          : KP::Window);
    }
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now)
            {
                if (now == slist1_ || now == slist2_)
                    lastList_ = static_cast<QListWidget*>(now);
            });
}

void FrmSS8::ConnectWatch()
{
    notices_ = {new PaneNotice(static_cast<EntryList*>(slist1_)),
                new PaneNotice(static_cast<EntryList*>(slist2_))};
    watch_ = new FileWatch([this](Pane pane) { ShowOutsideChange(pane); }, this);
    // Every read of a pane, by a command or by the watch itself, moves the
    // watch to its file; what a note said about the old state is past.
    files_->onRead = [this](Pane pane)
    {
        watch_->Watch(pane, files_->loaded[static_cast<std::size_t>(pane)].path);
        notices_[static_cast<std::size_t>(pane)]->Hide();
    };
}

void FrmSS8::ConnectRepeats()
{
    auto* note = new RepeatNote(static_cast<EntryList*>(slist2_),
                                [this] { ReplaceRepeats(*files_, *list3Box_); });
    // The key that the note names is the one that undoes.
    const QString undoKey =
        QKeySequence(commands_->Find("undo")->keys.front()).toString(QKeySequence::PortableText);
    files_->onRepeats = [this, note, undoKey]
    {
        if (files_->repeats.empty())
            note->Say({});
        else
            note->Say(
                QString::fromStdString(
                    RepeatsText(table_.pane(Pane::Destination), files_->repeats, &WindowTitle) +
                    " Replace puts " + (files_->repeats.size() == 1 ? "it" : "each") +
                    " in the place of the line it repeats; ") +
                undoKey + QStringLiteral(" takes the copy back."));
    };
}

void FrmSS8::ShowOutsideChange(Pane pane)
{
    ListBox& details = pane == Pane::Source ? *list2Box_ : *list3Box_;
    const OutsideChangeResult result = ReloadChanged(*files_, pane, details);
    if (result.change == OutsideChange::None)
        return;
    // A reload is news for a moment; what was not read stays said.
    notices_[static_cast<std::size_t>(pane)]->Show(result.notice,
                                                   result.change != OutsideChange::Reloaded);
}

void FrmSS8::ShowBackups()
{
    BackupsDialog dialog(*files_, this);
    dialog.exec();
}

void FrmSS8::SetTabOrder()
{
    QWidget* const order[] = {
        tSource_,      loadSourceButton_, browseSourceButton_, copyButton_, list2_,
        list3_,        browseDestButton_, loadDestButton_,     tDest_,      saveButton_,
        deleteButton_, upButton_,         downButton_,         slist1_,     slist2_,
        closeButton_,  infoButton_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void FrmSS8::LoadStep()
{
    if (Standalone())
    {
        closeButton_->setText(QStringLiteral("Exit"));
        closeButton_->setAccessibleName(QStringLiteral("Exit"));
        infoButton_->setVisible(true);
    }
    const auto remembered = [this](Pane pane)
    {
        const SettingKey path = SettingKeysOf(pane).path;
        return ReadSetting(files_->settingsFile, path.section, path.key, files_->fs);
    };
    sourcePath_->SetText(remembered(Pane::Source));
    destPath_->SetText(remembered(Pane::Destination));
}

void FrmSS8::OpenFiles(Pane pane, const std::vector<std::string>& files,
                       const std::vector<std::string>& notLocal)
{
    tarnwick::OpenFiles(*files_, pane, files, notLocal);
}

void FrmSS8::CloseOrExit()
{
    // Closing asks about unsaved edits; a window kept open ends nothing.
    if (close() && Standalone())
        endProgram_();
}

void FrmSS8::closeEvent(QCloseEvent* event)
{
    if (MayDiscardEdits(*files_))
        event->accept();
    else
        event->ignore();
}

void FrmSS8::ShowInfo()
{
    messages_->Show(InfoText(), Buttons::Ok);
}

void FrmSS8::CenterOnOwner()
{
    QRect area;
    if (parentWidget() != nullptr)
        area = parentWidget()->window()->frameGeometry();
    else if (screen() != nullptr)
        area = screen()->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
}

} // namespace tarnwick
