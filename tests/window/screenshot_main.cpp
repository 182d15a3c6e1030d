// Renders the window with a source and a destination loaded, to the PNG named
// on the command line. The sample images are made in FOLDER/saves, so that the
// path boxes show that folder. Runs on the offscreen platform; not part of the
// program.
#include "settings/settings.h"
#include "window/frm_ss8.h"
#include "window/sample_images.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>
#include <filesystem>

using namespace tarnwick;

int main(int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s OUTPUT.png FOLDER\n", argv[0]);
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

    const std::string src = (folder / "saves" / "Quest of Lore.sav").string();
    const std::string dest = (folder / "saves" / "Backup.sav").string();
    test::WriteImage(src, {test::MakeBlock("Quest of Lore - Castle", 0, 8200, 432000),
                           test::MakeBlock("Quest of Lore", 1, 8192, 1296000),
                           test::MakeBlock("CFG", 2, 256),
                           test::MakeBlock("Star Racer", 1, 2048, 90000)});
    test::WriteImage(dest, {test::MakeBlock("Puzzle Tower", 1, 4096, 36000),
                            test::MakeBlock("Star Racer - Lap 3", 0, 6000, 5400)});
    const std::string settings = (folder / "MRLXTOOL.ini").string();
    WriteSetting(settings, "sram8", "src", src);
    WriteSetting(settings, "sram8", "dest", dest);

    FrmSS8Setup setup;
    setup.settingsFile = settings;
    FrmSS8 window(std::move(setup));
    window.show();
    for (const char* load : {"Command1", "Command6"})
        window.findChild<QPushButton*>(QString::fromUtf8(load))->click();
    window.findChild<QListWidget*>(QStringLiteral("slist1"))->setCurrentRow(1);
    window.findChild<QListWidget*>(QStringLiteral("slist2"))->setCurrentRow(0);
    QApplication::processEvents();

    if (!window.grab().save(QString::fromLocal8Bit(argv[1])))
    {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
