// Renders the window with a source and a destination loaded, to the PNG named
// on the command line; --dark renders it under a dark Fusion palette, and
// --backups renders the Backups dialog of the destination instead. The
// sample images are made in FOLDER/saves, and the path boxes then show them
// where a user keeps them, in a saves folder in the home directory. Runs on
// the offscreen platform; not part of the program.
#include "image/backups.h"
#include "image/save_image.h"
#include "settings/settings.h"
#include "window/frm_ss8.h"
#include "window/sample_images.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string_view>

using namespace tarnwick;

namespace
{

// The folder the path boxes show.
constexpr const char* kShownFolder = "/home/sam/saves/";

QPalette DarkPalette()
{
    // From the button and window colours Qt derives the shades of the
    // etched lines and the bevels.
    QPalette dark(QColor(53, 53, 53), QColor(53, 53, 53));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// Three earlier states of the destination, kept as backups an hour apart.
void MakeBackups(const std::string& dest, const std::string& folder)
{
    static std::int64_t time = 1797930000; // 2026-12-22 09:00 UTC
    const std::vector<std::vector<SlotRecord>> states = {
        {test::MakeBlock("Puzzle Tower", 1, 4096, 36000)},
        {test::MakeBlock("Puzzle Tower", 1, 4096, 36000),
         test::MakeBlock("Star Racer", 1, 2048, 90000)},
        {test::MakeBlock("Puzzle Tower", 1, 4096, 36000),
         test::MakeBlock("Star Racer", 1, 2048, 90000),
         test::MakeBlock("Quest of Lore - Castle", 0, 8200, 432000)},
    };
    for (const std::vector<SlotRecord>& state : states)
    {
        test::WriteImage(dest, state);
        BackUp(dest, ReadOnDisk(dest, RealFileSystem()),
               {folder, RealFileSystem(), [] { return time += 3600; }});
    }
}

// The dialog as Ctrl+B on the destination list opens it, saved once shown.
bool GrabBackups(QWidget& window, const QString& output, const QString& shownFolder,
                 const QString& realFolder)
{
    bool saved = false;
    QTimer::singleShot(0, &window,
                       [&]
                       {
                           auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                           if (dialog == nullptr)
                               return;
                           for (QLabel* label : dialog->findChildren<QLabel*>())
                               label->setText(label->text().replace(realFolder, shownFolder));
                           QApplication::processEvents();
                           saved = dialog->grab().save(output);
                           dialog->reject();
                       });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    QApplication::sendEvent(window.findChild<QListWidget*>(QStringLiteral("slist2")), &key);
    return saved;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool dark = argc == 4 && std::string_view(argv[3]) == "--dark";
    const bool backups = argc == 4 && std::string_view(argv[3]) == "--backups";
    if (argc != 3 && !dark && !backups)
    {
        std::fprintf(stderr, "usage: %s OUTPUT.png FOLDER [--dark | --backups]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    std::error_code error;
    std::filesystem::create_directories(folder / "saves", error);
    if (error)
    {
        std::fprintf(stderr, "could not make %s/saves\n", argv[2]);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kOwnTitle));
    if (dark)
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DarkPalette());
    }

    const std::string src = (folder / "saves" / "Quest of Lore.sav").string();
    const std::string dest = (folder / "saves" / "Backup.sav").string();
    test::WriteImage(src, {test::MakeBlock("Quest of Lore - Castle", 0, 8200, 432000),
                           test::MakeBlock("Quest of Lore", 1, 8192, 1296000),
                           test::MakeBlock("CFG", 2, 256),
                           test::MakeBlock("Star Racer", 1, 2048, 90000)});
    const std::string backupFolder = (folder / "backups/").string();
    if (backups)
        MakeBackups(dest, backupFolder);
    test::WriteImage(dest, {test::MakeBlock("Puzzle Tower", 1, 4096, 36000),
                            test::MakeBlock("Star Racer - Lap 3", 0, 6000, 5400)});
    const std::string settings = (folder / "MRLXTOOL.ini").string();
    WriteSetting(settings, "sram8", "src", src, RealFileSystem());
    WriteSetting(settings, "sram8", "dest", dest, RealFileSystem());

    FrmSS8Setup setup;
    setup.settingsFile = settings;
    setup.backupFolder = backupFolder;
    FrmSS8 window(std::move(setup));
    window.show();
    for (const char* load : {"Command1", "Command6"})
        window.findChild<QPushButton*>(QString::fromUtf8(load))->click();
    window.findChild<QListWidget*>(QStringLiteral("slist1"))->setCurrentRow(1);
    window.findChild<QListWidget*>(QStringLiteral("slist2"))->setCurrentRow(0);
    if (backups)
    {
        const QString output = QString::fromLocal8Bit(argv[1]);
        const QString real = QString::fromStdString((folder / "saves/").string());
        if (!GrabBackups(window, output, QString::fromUtf8(kShownFolder), real))
        {
            std::fprintf(stderr, "could not write %s\n", argv[1]);
            return 1;
        }
        return 0;
    }
    for (const char* box : {"tSource", "tDest"})
    {
        auto* edit = window.findChild<QLineEdit*>(QString::fromUtf8(box));
        const QString name = edit->text().section(QLatin1Char('/'), -1);
        edit->setText(QString::fromUtf8(kShownFolder) + name);
        edit->setCursorPosition(0);
    }
    QApplication::processEvents();

    if (!window.grab().save(QString::fromLocal8Bit(argv[1])))
    {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
