/*
 * Shows the backups of the image named in the Destination path box and hands the chosen one to a
 * pane. The constructor reads them all into listing_, which the rest of the dialog works from
 * without reading again. A change of the current line runs ShowChosen, which redraws the entries
 * and statistics and decides whether the load buttons work. Loading passes the chosen row to
 * LoadBackupAsDestination or LoadBackupAsSource, and the dialog closes as accepted only when that
 * returns true.
 */
#include "window/backups_dialog.h"

#include "display/codepage.h"
#include "display/details.h"
#include "display/listing.h"
#include "window/pane_lists.h"
#include "window/widget_adapters.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick
{

namespace
{

QString Str(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The chosen backup's statistics, whole: the dialog is sized for them.
class BackupsDialog::StatsCaption : public Label
{
  public:
    explicit StatsCaption(QLabel* widget) : widget_(widget) {}
    void SetCaption(std::string_view text) override
    {
        // Keeps the text as it was given, so that Caption returns the same bytes and not the
        // label's converted form.
        caption_ = text;
        widget_->setText(QString::fromStdString(Cp1252ToUtf8(caption_))
                             .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    std::string Caption() const override { return caption_; }

  private:
    QLabel* widget_;
    std::string caption_;
};

BackupsDialog::BackupsDialog(FileControls& files, QWidget* parent)
    : QDialog(parent), files_(files),
      listing_(ListBackupRows(files.tDest.Text(), {files.backupFolder, files.fs, nullptr}))
{
    setObjectName(QStringLiteral("BackupsDialog"));
    setWindowTitle(QStringLiteral("Backups"));
    setModal(true);

    auto* heading = new QLabel(Str(BackupListingHeading(listing_)), this);
    heading->setObjectName(QStringLiteral("backupsHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);

    backups_ = new QListWidget(this);
    backups_->setObjectName(QStringLiteral("backupList"));
    backups_->setAccessibleName(QStringLiteral("Backups"));
    backups_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows set apart by their shade and a little room.
    backups_->setAlternatingRowColors(true);
    backups_->setSpacing(1);
    // Each row: the backup, then what it holds against what came after it.
    for (std::size_t i = 0; i < listing_.rows.size(); ++i)
    {
        const std::string changes = BackupChangesText(listing_, i);
        // Giving the list as parent appends the item, so line i stands for listing_.rows[i].
        // Chosen relies on this: sorting the list or adding a line without a backup would load the
        // wrong one.
        auto* item = new QListWidgetItem(
            Str(BackupRowText(listing_, i) + (changes.empty() ? "" : "\n" + changes)), backups_);
        item->setToolTip(item->text());
    }
    heading->setBuddy(backups_);

    entries_ = new EntryList(this);
    entries_->setObjectName(QStringLiteral("backupEntries"));
    entries_->setAccessibleName(QStringLiteral("Entries of the chosen backup"));
    entriesBox_ = new ListWidgetBox(entries_);
    stats_ = new QLabel(this);
    stats_->setObjectName(QStringLiteral("backupStats"));
    stats_->setTextFormat(Qt::PlainText);
    stats_->setAccessibleDescription(QStringLiteral("Statistics of the chosen backup"));
    statsCaption_ = std::make_unique<StatsCaption>(stats_);

    auto* buttons = new QDialogButtonBox(this);
    // The roles only place the buttons: the box's accepted signal is not connected, so a refused
    // load leaves the dialog open.
    load_ =
        buttons->addButton(QStringLiteral("Load as &Destination"), QDialogButtonBox::AcceptRole);
    load_->setObjectName(QStringLiteral("loadAsDestination"));
    loadSource_ =
        buttons->addButton(QStringLiteral("Load as &Source"), QDialogButtonBox::ActionRole);
    loadSource_->setObjectName(QStringLiteral("loadAsSource"));
    loadSource_->setEnabled(false);
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeBackups"));
    load_->setEnabled(false);

    auto* chosen = new QVBoxLayout;
    chosen->addWidget(entries_, 1);
    chosen->addWidget(stats_);
    auto* panes = new QHBoxLayout;
    panes->addWidget(backups_, 3);
    panes->addLayout(chosen, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(panes, 1);
    layout->addWidget(buttons);

    // Wide enough for the longest backup line; the entry list as high as
    // the Destination list's 40 lines would need is not wanted, so a
    // scroll bar takes the rest.
    // A backup's changes can name every entry: such a line wraps rather
    // than widen the dialog past the screen.
    const int lineWidth = backups_->sizeHintForColumn(0) + 2 * backups_->frameWidth() + 24;
    const int widest = backups_->fontMetrics().averageCharWidth() * 100;
    // Turned on only after lineWidth was measured, so that the measure is of unwrapped lines.
    backups_->setWordWrap(true);
    // Lays the lines out again when the list is resized, so that their wrapping follows the new
    // width.
    backups_->setResizeMode(QListView::Adjust);
    // With an average character of 7 pixels widest is 700: a line of 950 gives 700, one of 200
    // gives 280. The inner max keeps the upper bound from falling below 280, which std::clamp
    // requires.
    backups_->setMinimumWidth(std::clamp(lineWidth, 280, std::max(280, widest)));
    entries_->setMinimumWidth(entries_->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 18);
    backups_->setMinimumHeight(backups_->fontMetrics().height() * 12);

    // Connected before the first row is chosen below, so that this choice already fills the
    // entries and statistics.
    connect(backups_, &QListWidget::currentRowChanged, this, [this] { ShowChosen(); });
    connect(load_, &QPushButton::clicked, this, [this] { LoadChosen(); });
    connect(loadSource_, &QPushButton::clicked, this,
            [this]
            {
                const BackupRow* row = Chosen();
                if (row != nullptr && LoadBackupAsSource(files_, *row))
                    accept();
            });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(backups_, &QListWidget::itemActivated, this,
            [this]
            {
                if (load_->isEnabled())
                    LoadChosen();
            });

    if (!listing_.rows.empty())
        backups_->setCurrentRow(0);
    (listing_.rows.empty() ? static_cast<QWidget*>(close) : backups_)->setFocus();
    // Comes last, so that the minimum sizes and the first backup's statistics count towards the
    // size.
    adjustSize();
}

// Defined here because unique_ptr needs the whole StatsCaption to delete it, and the header only
// declares it.
BackupsDialog::~BackupsDialog() = default;

// Null when no line is current (row -1). The pointer stays good while the dialog lives, since the
// rows are not changed after construction.
const BackupRow* BackupsDialog::Chosen() const
{
    const int row = backups_->currentRow();
    if (row < 0 || row >= static_cast<int>(listing_.rows.size()))
        return nullptr;
    return &listing_.rows[static_cast<std::size_t>(row)];
}

// Clears both displays first, so that a backup that cannot be loaded shows nothing left over from
// the one chosen before.
void BackupsDialog::ShowChosen()
{
    const BackupRow* row = Chosen();
    entriesBox_->Clear();
    statsCaption_->SetCaption("");
    load_->setEnabled(row != nullptr && row->loadable());
    loadSource_->setEnabled(load_->isEnabled());
    if (row != nullptr && row->loadable())
    {
        refreshlisting(row->table, Pane::Destination, *entriesBox_, *statsCaption_);
        // Each entry with its play time, to tell the backups' copies apart.
        for (int k = 0; k < entries_->count(); ++k)
        {
            QListWidgetItem* item = entries_->item(k);
            // Appends to the text just refilled from the table, so each choice adds the time once;
            // line k is taken to be slot k.
            item->setText(item->text() + QStringLiteral("  ") +
                          Str(PlayTime(row->table.slot(Pane::Destination, k).header.frames)));
        }
    }
}

void BackupsDialog::LoadChosen()
{
    const BackupRow* row = Chosen();
    // False, as when the user keeps unsaved edits, leaves the dialog open with the same backup
    // chosen.
    if (row != nullptr && LoadBackupAsDestination(files_, *row))
        accept();
}

} // namespace tarnwick
