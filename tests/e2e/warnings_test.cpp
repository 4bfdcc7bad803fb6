// A document with problems opens with a warning outcome and its problems listed on the text area,
// in Japanese, one line per kind.
#include "e2e_support.h"

#include "app/ui_text.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class Warnings : public e2e::AppTest {};

TEST_F(Warnings, OpeningADocumentWithProblemsSaysSoAndListsThem) {
    runUntilMainActive();
    const fs::path dir = testscratch::freshFolder("e2e-warnings");
    std::ofstream(dir / "faulty.mqo", std::ios::binary)
        << "Metasequoia Document\r\nFormat Text Ver 1.0\r\nMaterial 1 {\r\n\t\"skin\" col(1 0.5 0 1) "
           "tex(\"nowhere.bmp\")\r\n}\r\nObject \"box\" {\r\n\tvertex 4 {\r\n\t\t0 0 0\r\n\t\t100 0 0\r\n"
           "\t\t100 100 0\r\n\t\t0 100 0\r\n\t}\r\n\tface 3 {\r\n\t\t4 V(0 1 2 3) M(0)\r\n\t\t3 V(0 1 9) "
           "M(0)\r\n\t\t3 V(0 8 2) M(0)\r\n\t}\r\n}\r\nEof\r\n";
    app::openFile(*app, data(), (dir / "faulty.mqo").string());
    frames(2);
    ASSERT_FALSE(data().outcomes.history.empty());
    EXPECT_EQ(data().outcomes.history.back().text, app::kMsgShownWithWarnings);
    const std::vector<std::string>& lines = app->platform.textArea.lines;
    // The log: the outcome with the file's name, then one line per kind of problem.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(std::string(app::kMsgShownWithWarnings) + "  faulty.mqo"), std::string::npos);
    EXPECT_EQ(lines[1],
              "faulty.mqo: 警告: テクスチャ nowhere.bmp "
              "が見つかりません(白で表示します。ゲーム側で用意しないとエンジンが止まります)(材質「skin」)");
    EXPECT_EQ(lines[2],
              "faulty.mqo: 警告: 無い頂点を使う面を除外しました(2件、最初: オブジェクト「box」、面 1)");
    shot("warnings_open_outcome");
}

} // namespace
