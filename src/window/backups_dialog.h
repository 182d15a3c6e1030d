// The Backups dialog: the backups of the image named in the Destination path
// box, the entries of the one chosen, and loading it into the Destination
// pane. The dialog itself writes nothing.
#pragma once

#include "window/backup_listing.h"
#include "window/file_commands.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace tarnwick
{

class ListWidgetBox;

class BackupsDialog : public QDialog
{
    Q_OBJECT

  public:
    BackupsDialog(FileControls& files, QWidget* parent);
    ~BackupsDialog() override;

  private:
    void ShowChosen();
    void LoadChosen();
    const BackupRow* Chosen() const;

    FileControls& files_;
    BackupListing listing_;
    QListWidget* backups_ = nullptr;
    QListWidget* entries_ = nullptr;
    QLabel* stats_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* loadSource_ = nullptr;
    ListWidgetBox* entriesBox_ = nullptr;
    class StatsCaption;
    std::unique_ptr<StatsCaption> statsCaption_;
};

} // namespace tarnwick
