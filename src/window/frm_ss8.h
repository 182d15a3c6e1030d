// The program's only window: the Source and Destination frames, the
// destination statistics, and Close or Exit.
#pragma once

#include "image/slot_table.h"
#include "window/destination_edits.h"
#include "window/entry_commands.h"
#include "window/file_commands.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIcon;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QMimeData;
class QPushButton;

namespace tarnwick
{

class CommandTable;
class DragFolder;
class FileWatch;
class PaneNotice;
class LabelCaption;
class LineEditPath;
class ListWidgetBox;

// The application title that makes the window the program's own.
inline constexpr const char* kOwnTitle = "Tarnwick";

// The desktop entry's id, which is also the icon's name in the icon theme.
inline constexpr const char* kAppId = "org.tarnwick.Tarnwick";

// The window's text size, in device-independent pixels (6.75 points at 96
// dots per inch): the largest at which every caption, entry and detail line
// fits its control in the standard dialog font. The statistics bay is the
// narrowest box; its text is set at a slightly narrower width to fit.
inline constexpr int kWindowFontPixels = 9;
inline constexpr int kStatsFontStretch = 90; // percent of the normal width

// The client area's size in device-independent pixels, and the menu bar's
// height above it: the same on every platform, so the window is too.
inline constexpr int kClientWidth = 648;
inline constexpr int kClientHeight = 297;
inline constexpr int kMenuBarHeight = 20;

// The cartridge icon built into the program.
QIcon EmbeddedIcon();

// What the window takes from its surroundings. Empty members take the
// real thing: the application's name, Qt's message box and dialog, the
// settings file in the user's configuration folder, the backups in the
// user's state folder, quitting the loop.
struct FrmSS8Setup
{
    QString appTitle;
    MessageBox* messages = nullptr;
    OpenFileDialog* dialog = nullptr;
    std::string settingsFile;
    std::function<void()> endProgram;
    FileSystem* fs = nullptr;
    std::string backupFolder;
    EntryFileDialog* entryDialog = nullptr; // export's and import's
};

class FrmSS8 : public QWidget
{
    Q_OBJECT

  public:
    explicit FrmSS8(FrmSS8Setup setup = {}, QWidget* parent = nullptr);
    ~FrmSS8() override;

    const SlotTable& table() const { return table_; }

    // Opens the first of files in the pane, as a drop or the command line
    // names them, and says which were not opened.
    void OpenFiles(Pane pane, const std::vector<std::string>& files,
                   const std::vector<std::string>& notLocal = {});

  protected:
    // Unsaved Destination edits are asked about first; Cancel keeps it open.
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateWidgets();
    void ConnectWidgets();
    void ConnectDrops();
    // The commands' table, and the menus, keys and buttons that run them.
    void ConnectCommands();
    // The entry list with the focus, else the one that had it last.
    QListWidget* CurrentList() const;
    ListWidgetBox& BoxOf(QListWidget* list) const;
    void ConnectWatch();
    void ConnectRepeats();
    void ShowOutsideChange(Pane pane);
    QMimeData* LineDragData(Pane pane, const std::vector<int>& rows);
    void ShowBackups();
    void RunEdit(const DestinationEdit& action, std::string_view command);
    void CopyDroppedLines(const std::vector<int>& lines);
    void MoveDroppedLines(const std::vector<int>& lines, int gap);
    void SetTabOrder();
    void LoadStep();
    bool Standalone() const { return appTitle_ == QLatin1String(kOwnTitle); }
    void CloseOrExit();
    void ShowInfo();
    void CenterOnOwner();

    SlotTable table_;
    QString appTitle_;
    std::function<void()> endProgram_;
    std::unique_ptr<MessageBox> ownMessages_;
    std::unique_ptr<OpenFileDialog> ownDialog_;
    std::unique_ptr<EntryFileDialog> ownEntryDialog_;
    EntryFileDialog* entryDialog_ = nullptr;
    std::unique_ptr<DragFolder> dragFolder_;
    MessageBox* messages_ = nullptr;

    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    CommandTable* commands_ = nullptr;
    QListWidget* lastList_ = nullptr;
    QLineEdit* tSource_ = nullptr;
    QLineEdit* tDest_ = nullptr;
    QListWidget* slist1_ = nullptr;
    QListWidget* slist2_ = nullptr;
    QListWidget* list2_ = nullptr;
    QListWidget* list3_ = nullptr;
    QLabel* ldeststats_ = nullptr;
    // The buttons, by what they do; beside each, its objectName.
    QPushButton* loadSourceButton_ = nullptr;   // Command1
    QPushButton* browseSourceButton_ = nullptr; // Command2
    QPushButton* copyButton_ = nullptr;         // Command3, ">>"
    QPushButton* closeButton_ = nullptr;        // Command4, Close or Exit
    QPushButton* browseDestButton_ = nullptr;   // Command5
    QPushButton* loadDestButton_ = nullptr;     // Command6
    QPushButton* saveButton_ = nullptr;         // Command7
    QPushButton* deleteButton_ = nullptr;       // Command8
    QPushButton* upButton_ = nullptr;           // Command9
    QPushButton* downButton_ = nullptr;         // Command10
    QPushButton* infoButton_ = nullptr;         // cInfo

    ListWidgetBox* slist1Box_ = nullptr;
    ListWidgetBox* slist2Box_ = nullptr;
    ListWidgetBox* list2Box_ = nullptr;
    ListWidgetBox* list3Box_ = nullptr;
    std::unique_ptr<LabelCaption> statsCaption_;
    std::unique_ptr<LineEditPath> sourcePath_;
    std::unique_ptr<LineEditPath> destPath_;
    std::unique_ptr<FileControls> files_;
    FileWatch* watch_ = nullptr;
    std::array<PaneNotice*, 2> notices_{}; // by pane number
};

} // namespace tarnwick
