// GoogleTest with one QApplication for every test of the window, on the
// offscreen platform unless QT_QPA_PLATFORM names another. --scale=N runs
// the window at QT_SCALE_FACTOR=N.
#include <QApplication>

#include <gtest/gtest.h>

#include <string_view>

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, and the build lists them without one.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Set here rather than by the test runner: Wine passes no variable whose
    // name begins with QT_ to a Windows program.
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--scale="))
            qputenv("QT_SCALE_FACTOR", QByteArray(argv[i] + 8));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef TARNWICK_TEST_FONT_DIR
    // Qt for Windows finds no fonts of its own on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", TARNWICK_TEST_FONT_DIR);
#endif
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
