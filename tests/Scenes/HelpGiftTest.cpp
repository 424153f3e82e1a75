// The help screen: its page by language, the support form's address, the gift's reply rules as a
// table, and claims against a local contact API host: credited once and saved with a receipt,
// refused on a wrong hash, a replayed salt or a failed request, nothing due.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "Data/SaveFile.h"
#include "Data/UserData.h"
#include "FrontEndFixture.h"
#include "support/FarmScreenshot.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Renderer.h"
#include "Scenes/HelpRequests.h"
#include "Scenes/HelpScene.h"
#include "Scenes/OpeningScene.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Digest.h"
#include "crypto/Random.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/RunLoop.h"
#include "foundation/PercentEscape.h"
#include "foundation/Settings.h"
#include "foundation/TimeZone.h"
#include "services/Application.h"

namespace {

using frontendtest::FrontEndFixture;
using frontendtest::Reply;

// The server's side of the proof: the salt followed directly by the shared constant, hashed as
// SHA-256 in hex. Reading the constant from the settings keeps the replies right whatever it is
// set to.
std::string hashOf(const std::string& salt) {
  return cry::sha256HexOfText(salt + fnd::Settings::shared().secret("contact_constant").reveal());
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string queryValue(const std::string& target, const std::string& key) {
  const std::string needle = key + "=";
  // The key is searched together with the mark before it, so "coin" is not found inside a longer
  // name. For "/p?a=1&b=2" and "b" the mark is at 6 and the value starts at 6 + 1 + 2 = 9. A
  // missing key gives an empty text, the same as an empty value.
  size_t at = target.find("?" + needle);
  if (at == std::string::npos) at = target.find("&" + needle);
  if (at == std::string::npos) return {};
  const size_t from = at + 1 + needle.size();
  return fnd::str::percentUnescape(target.substr(from, target.find('&', from) - from));
}

TEST(HelpPages, EachLanguageHasItsPageAndTheRestReadTheEnglishOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"ja", "/archives/307"}, {"zh", "/archives/312"}, {"ko", "/archives/315"}, {"en", "/archives/436"}, {"fr", "/archives/436"}};
  for (const auto& [prefix, path] : cases) EXPECT_EQ(help::helpPagePath(prefix), path) << prefix;
}

TEST(HelpRequests, APlusInTheOffsetIsSentAsPercent2BAndAMinusAsItIs) {
  const fnd::Date when = fnd::Date::fromUnix(1370077500);  // 2013-06-01 09:05:00 UTC
  // The default zone is shared by the whole process, so it is put back at the end. The same
  // instant, 09:05 UTC, reads 18:05 in Tokyo at nine hours ahead and 05:05 in New York at four
  // behind in summer.
  const fnd::TimeZone saved = fnd::TimeZone::defaultZone();
  fnd::TimeZone::setDefault(*fnd::TimeZone::named("Asia/Tokyo"));
  EXPECT_EQ(help::dateText(when), "2013-06-01T18:05:00%2B0900");
  fnd::TimeZone::setDefault(*fnd::TimeZone::named("America/New_York"));
  EXPECT_EQ(help::dateText(when), "2013-06-01T05:05:00-0400");
  fnd::TimeZone::setDefault(saved);
}

TEST(HelpRequests, TheFormAndTheClaimCarryThePlayerAndDeviceWithValuesEscaped) {
  help::Facts f;
  f.uuid = "UU-1";
  // This value and the system version hold characters that would break a query: the "&" has to
  // come out as %26, or it would start a new field, and the blank as %20.
  f.userCode = "AB&CD";
  f.bundleVersion = "1.5";
  f.plistVersion = "1.2.3";
  f.model = "x86_64";
  f.os = "6.1 beta";
  f.language = "ja";
  f.now = fnd::Date::fromUnix(1370077500);
  f.coin = 5000000000LL;  // more than 32 bits hold
  f.jewel = 7;
  const std::string form = help::supportFormQuery(f);
  EXPECT_EQ(form.rfind("/form/default/?&app_id=4&debug_mode=0&app_ver=1.5&plist_ver=1.2.3&isu=UU-1&model=x86_64&os=6.1%20beta&lang=ja&utc=", 0), 0u)
      << form;
  EXPECT_NE(form.find("&code=AB%26CD"), std::string::npos);
  const std::string claim = help::claimQuery(f, "aB3dE9");
  EXPECT_EQ(claim.rfind("/api/csrequestWithSalt?isu=UU-1&app_ver=1.5&app_id=2&salt=aB3dE9&os=6.1%20beta&lang=ja&debug_mode=0&model=x86_64&plist_ver=1.2.3&utc=", 0), 0u)
      << claim;
  // 5000000000 is 4294967296 + 705032704, so its low 32 bits are 705032704; the receipt below
  // keeps its number whole.
  EXPECT_NE(claim.find("&coin=705032704&jewel=7"), std::string::npos) << "the claim's balances are 32-bit";
  EXPECT_EQ(help::receiptQuery("UU-1", 5000000100LL, 7), "/api/csreceive?isu=UU-1&coin=5000000100&jewel=7");
}

// The claim sends each balance as a 32-bit integer, its low 32 bits read as signed; the receipt
// keeps the 64-bit balances.
TEST(HelpRequests, TheClaimSendsEachBalanceAsItsLow32BitsSigned) {
  // The pairs stand around the borders: 2147483647 is the largest signed value, one more sets the
  // sign bit and reads as -2147483648, and 4294967296 has 32 zero bits at the bottom and reads as
  // 0.
  const std::pair<int64_t, const char*> cases[] = {
      {7, "7"}, {2147483647LL, "2147483647"}, {2147483648LL, "-2147483648"}, {5000000000LL, "705032704"}, {4294967296LL, "0"}};
  for (auto [balance, sent] : cases) {
    help::Facts f;
    f.coin = balance;
    f.jewel = balance;
    const std::string claim = help::claimQuery(f, "aB3dE9");
    EXPECT_NE(claim.find(std::string("&coin=") + sent + "&jewel=" + sent), std::string::npos) << claim;
  }
}

TEST(HelpRequests, ASaltIsSixLettersOrDigits) {
  cry::Random random(42);
  for (int i = 0; i < 50; ++i) {
    const std::string salt = help::makeSalt(random);
    ASSERT_EQ(salt.size(), 6u);
    for (char c : salt) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << salt;
  }
}

TEST(HelpRequests, AReplyIsTakenOnlyWithItsOwnSaltAndTheRightHash) {
  const std::string salt = "Qx7pL2", constant = "abcdefg";
  const std::string good = cry::sha256HexOfText(salt + constant);
  // Builds a finished answer without a network. The response is optional and has to be created
  // before its status is set; the failed request at the end of the test has an error and no
  // response.
  auto reply = [](int status, std::string body) {
    fnd::URLResult r;
    r.response.emplace();
    r.response->status = status;
    r.data.assign(body.begin(), body.end());
    return r;
  };
  // The row with another salt keeps a hash that is right for the salt that was sent, so the salt
  // check alone has to refuse it. The upper-case row shows that the hash is compared letter by
  // letter, without folding case.
  struct Case {
    const char* name;
    fnd::URLResult reply;
    bool taken;
  } cases[] = {
      {"right", reply(200, R"({"salt":"Qx7pL2","hash":")" + good + R"(","coin":100,"vc":0})"), true},
      {"another salt", reply(200, R"({"salt":"Qx7pL3","hash":")" + good + R"(","coin":100,"vc":0})"), false},
      {"wrong hash", reply(200, R"({"salt":"Qx7pL2","hash":"00","coin":100,"vc":0})"), false},
      {"upper-case hash", reply(200, R"({"salt":"Qx7pL2","hash":")" + upper(good) + R"(","coin":1,"vc":0})"), false},
      {"status 500", reply(500, R"({"salt":"Qx7pL2","hash":")" + good + R"(","coin":100,"vc":0})"), false},
      {"empty body", reply(200, ""), false},
      {"not JSON", reply(200, "coin=100"), false},
      {"an array", reply(200, R"([{"salt":"Qx7pL2"}])"), false},
      {"no hash", reply(200, R"({"salt":"Qx7pL2","coin":100})"), false},
  };
  for (const Case& c : cases) {
    const auto grant = help::acceptReply(c.reply, salt, constant);
    EXPECT_EQ(grant.has_value(), c.taken) << c.name;
    if (grant) EXPECT_EQ(grant->coin, 100) << c.name;
  }
  // The hash covers the salt alone: a grant is taken only as a whole number within what the game
  // ever grants at once.
  auto gift = [&](const std::string& fields) {
    return reply(200, R"({"salt":"Qx7pL2","hash":")" + good + R"(",)" + fields + "}");
  };
  // The coin limit is inclusive: 6000 passes and 6001 does not. 260 jewels pass, and a missing
  // "vc" is no error. Numbers written as text are refused even when small, and so are fractions,
  // truth values and lists, so nothing is converted into an amount.
  const Case grants[] = {
      {"the largest grants", gift(R"("coin":6000,"vc":260)"), true},
      {"no vc", gift(R"("coin":100)"), true},
      {"a million jewels", gift(R"("coin":0,"vc":1000000)"), false},
      {"jewels as text", gift(R"("coin":0,"vc":"999999")"), false},
      {"a small grant as text", gift(R"("coin":"100","vc":0)"), false},
      {"negative jewels", gift(R"("coin":0,"vc":-1000)"), false},
      {"the largest 64-bit jewels", gift(R"("coin":0,"vc":9223372036854775807)"), false},
      {"the largest 64-bit coins", gift(R"("coin":9223372036854775807,"vc":0)"), false},
      {"coins beyond the largest pack", gift(R"("coin":6001,"vc":0)"), false},
      {"a real", gift(R"("coin":100.5,"vc":0)"), false},
      {"a truth value", gift(R"("coin":100,"vc":true)"), false},
      {"a list", gift(R"("coin":[100],"vc":0)"), false},
  };
  for (const Case& c : grants) {
    const auto grant = help::acceptReply(c.reply, salt, constant);
    EXPECT_EQ(grant.has_value(), c.taken) << c.name;
  }
  fnd::URLResult failed;
  failed.error = fnd::URLError{fnd::URLError::Code::CannotConnect, "refused"};
  EXPECT_FALSE(help::acceptReply(failed, salt, constant));
}

TEST(HelpRequests, TheResultIsCutAtItsFirstColonOnly) {
  // The cut falls at index 4, and the colon after "Coin" stays in the second part; that matters as
  // the gift lines hold colons themselves. Without a colon the whole text is the first part and
  // the second is empty.
  EXPECT_EQ(help::splitResult("Gift:Coin: 100\n"), (std::pair<std::string, std::string>{"Gift", "Coin: 100\n"}));
  EXPECT_EQ(help::splitResult("no colon"), (std::pair<std::string, std::string>{"no colon", ""}));
}

// Opens the screen with known balances, 1000 coins and 20 jewels, which the tests' sums start
// from. The gift host's answer has to be set before claim(), which goes through the question, the
// wait and the result and leaves the screen ready for another claim.
class Help : public FrontEndFixture {
 protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    data().setUUID(std::string("UUID-HELP"));
    data().setGold(1000);
    data().setJewel(20);
    host.set("/archives/436", Reply{200, "<p>Help</p>"});
  }
  HelpScene* open() {
    // The scene holds the screen once show() has run, so the raw pointer returned is good until
    // another scene replaces it. It is null when the running layer is of another type.
    fnd::RefPtr<HelpScene> screen = HelpScene::node();
    show(screen.get());
    return dynamic_cast<HelpScene*>(running());
  }
  // The gift host answers with the claim's own salt, its hash and the grant.
  void grant(int64_t coin, int64_t vc) {
    // The handler runs on a server thread after grant() has returned, so the amounts are captured
    // by value. The salt is read from the request because the screen makes it up when it claims.
    host.set("/api/csrequestWithSalt", [coin, vc](const httplib::Request& req) {
      const std::string salt = req.get_param_value("salt");
      return Reply{200, R"({"salt":")" + salt + R"(","hash":")" + hashOf(salt) + R"(","coin":)" + std::to_string(coin) +
                            R"(,"vc":)" + std::to_string(vc) + "}"};
    });
    host.set("/api/csreceive", Reply{200, "ok"});
  }
  // Asks for the gift, answers Yes, waits for the result dialog; its texts, one a line.
  std::string claim(HelpScene* screen, const char* picture = nullptr) {
    screen->checkOwabi();
    VLUIConfirmLayer* question = dialog(screen);
    EXPECT_NE(question, nullptr);
    if (!question) return {};
    EXPECT_TRUE(screen->webView()->isHidden());
    question->pushYes();
    // The indicator stands from the Yes on; a loopback reply may already be taken in the next frame.
    EXPECT_NE(screen->kurukuru(), nullptr);
    stepFrames(1);
    // A dialog alone could still be the question on its way out, so the indicator has to be gone
    // as well. The limit is 20 seconds of game time.
    const bool shown = stepUntil([&] { return screen->kurukuru() == nullptr && dialog(screen); }, 20);
    EXPECT_TRUE(shown);
    VLUIConfirmLayer* result = dialog(screen);
    if (!result) return {};
    EXPECT_EQ(screen->state(), 0);
    // The texts are copied before OK, which closes the dialog they are read from. State is 0 while
    // it is open and 1 again afterwards.
    const std::string texts = textsOf(result);
    if (picture) {
      eng::SoftwareRenderer renderer({480, 320}, 2);
      farmshot::drawScene(renderer, {0, 0, 0, 255});
      EXPECT_TRUE(renderer.capturePNG(farmshot::screenshotPath(picture)));
    }
    result->pushOk();
    stepFrames(2);
    EXPECT_EQ(screen->state(), 1);
    EXPECT_FALSE(screen->webView()->isHidden());
    return texts;
  }
  VLUIConfirmLayer* dialog(HelpScene* screen) {
    for (const auto& c : screen->children())
      if (auto* d = dynamic_cast<VLUIConfirmLayer*>(c.get())) return d;
    return nullptr;
  }
  // The texts of a dialog's labels, one a line.
  std::string textsOf(eng::Node* node) {
    std::string texts;
    std::function<void(eng::Node*)> walk = [&](eng::Node* x) {
      if (auto* l = dynamic_cast<eng::TextLabel*>(x)) texts += l->string() + "\n";
      for (const auto& c : x->children()) walk(c.get());
    };
    walk(node);
    return texts;
  }
};

TEST_F(Help, TheHelpPageLoadsBelowTheButtonsAndTheFormOpensInTheBrowser) {
  HelpScene* screen = open();
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->webView(), nullptr);
  EXPECT_EQ(screen->webView()->frame().origin.y, HelpScene::kTopStrip);
  ASSERT_TRUE(stepUntil([&] { return screen->webView()->text().find("Help") != std::string::npos; }));
  const size_t before = svc::Application::shared().openURLRequests().size();
  screen->goCustomerSupport();
  const auto& opened = svc::Application::shared().openURLRequests();
  ASSERT_EQ(opened.size(), before + 1);
  EXPECT_EQ(opened.back().rfind(host.origin() + "/form/default/?&app_id=4&debug_mode=0&", 0), 0u) << opened.back();
  EXPECT_NE(opened.back().find("&isu=UUID-HELP&"), std::string::npos);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "h_go_to_cs"), logs.end());
  screen->startCallback();
  stepFrames(2);
  EXPECT_NE(dynamic_cast<OpeningScene*>(running()), nullptr);
  // The web view hangs among the game view's subviews and not in the scene, so replacing the scene
  // alone does not prove that it is gone.
  EXPECT_TRUE(VLUtil::glView()->subviews().empty() ||
              std::none_of(VLUtil::glView()->subviews().begin(), VLUtil::glView()->subviews().end(),
                           [](const auto& v) { return v->kind() == ui::View::Kind::WebView; }));
}

TEST_F(Help, AGrantIsCreditedOnceSavedAndAcknowledgedWithTheNewBalances) {
  grant(100, 0);
  HelpScene* screen = open();
  const std::string texts = claim(screen, "frontend-gift-result.png");
  EXPECT_NE(texts.find(fnd::localized("n91title") + "\n"), std::string::npos) << texts;
  EXPECT_NE(texts.find("Coin"), std::string::npos) << texts;
  EXPECT_NE(texts.find("100"), std::string::npos) << texts;
  EXPECT_EQ(texts.find("Sweets"), std::string::npos) << texts;
  EXPECT_EQ(data().Gold(), 1100);
  EXPECT_EQ(data().Jewel(), 20);
  // The receipt goes out in the background, so the server's log is complete only once that work
  // has ended.
  ASSERT_TRUE(fnd::dispatch::waitForBackgroundWork(10));
  const auto receipts = host.targets("/api/csreceive");
  ASSERT_EQ(receipts.size(), 1u);
  // The receipt reports the balances after the credit, 1000 + 100 coins, while the claim below
  // carried the 1000 from before it.
  EXPECT_EQ(receipts[0], "/api/csreceive?isu=UUID-HELP&coin=1100&jewel=20");
  const auto claims = host.targets("/api/csrequestWithSalt");
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(queryValue(claims[0], "coin"), "1000");
  EXPECT_EQ(claims[0].find(fnd::Settings::shared().secret("contact_constant").reveal()), std::string::npos)
      << "the shared constant is never sent";
  // Reading the save file shows that the credit has reached the disk and not just the player in
  // memory.
  fnd::RefPtr<UserData> file = savedRecord();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Gold(), 1100);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Owabi:add"), logs.end());
}

TEST_F(Help, AGrantOfJewelsIsNamedJewelsAndTheQuestionHasYesOnTheRight) {
  grant(500, 3);
  HelpScene* screen = open();
  // The first question is answered with No; claim() then asks again, which shows that declining
  // does not use the gift up. The balance ends at 20 + 3 jewels.
  screen->checkOwabi();
  VLUIConfirmLayer* question = dialog(screen);
  ASSERT_NE(question, nullptr);
  ASSERT_TRUE(question->buttonOK() && question->buttonCancel());
  EXPECT_GT(question->buttonOK()->position().x, question->buttonCancel()->position().x) << "Yes stands right of No";
  question->pushCancel();
  stepFrames(2);
  const std::string texts = claim(screen, "frontend-gift-jewels.png");
  EXPECT_NE(texts.find("Coin: 500\n"), std::string::npos) << texts;
  EXPECT_NE(texts.find(fnd::localized("Jewels") + ": 3"), std::string::npos) << texts;
  EXPECT_EQ(texts.find("Sweets"), std::string::npos) << texts;
  EXPECT_EQ(data().Jewel(), 23);
}

// In Japanese, whose captions are the longest, each button's caption is drawn within its button's
// rim, a longer one on two lines.
TEST_F(Help, EachButtonsCaptionStaysWithinItsButtonInJapanese) {
  // The language is set before the screen is made, since captions and page path depend on it, and
  // is set back at the end because the bundle is shared by the process.
  fnd::Bundle::main().setLanguage("ja");
  host.set("/archives/307", Reply{200, "<p>Help</p>"});
  HelpScene* screen = open();
  ASSERT_NE(screen, nullptr);
  std::vector<eng::Rect> buttons;
  for (const auto& child : screen->children())
    if (dynamic_cast<eng::Menu*>(child.get()))
      for (const auto& item : child->children()) buttons.push_back(item->boundingBox());
  int captions = 0;
  for (const auto& child : screen->children()) {
    auto* label = dynamic_cast<eng::TextLabel*>(child.get());
    if (!label || label->string().empty()) continue;
    const eng::Rect ink = label->inkBounds();
    const eng::Vec2 low = label->convertToWorldSpace(ink.origin);
    const eng::Vec2 high = label->convertToWorldSpace({ink.maxX(), ink.maxY()});
    for (const eng::Rect& b : buttons) {
      // A caption belongs to the button that contains its position; other labels match no button
      // and are passed over.
      if (!b.contains(label->position())) continue;
      ++captions;
      constexpr float kRim = 3;
      EXPECT_TRUE(low.x >= b.minX() + kRim && high.x <= b.maxX() - kRim && low.y >= b.minY() + kRim && high.y <= b.maxY() - kRim)
          << "\"" << label->string() << "\" drawn from (" << low.x << ", " << low.y << ") to (" << high.x << ", " << high.y
          << ") on a button from (" << b.minX() << ", " << b.minY() << ") to (" << b.maxX() << ", " << b.maxY() << ")";
      EXPECT_FALSE(label->textCut()) << label->string();
    }
  }
  // Without this count the test would pass even if no label were matched to a button.
  EXPECT_EQ(captions, 2) << "the support and the gift buttons' captions";
  fnd::Bundle::main().setLanguage("en");
}

// The gift's jewel line names jewels in the player's language, as the shop does.
TEST_F(Help, AGrantOfJewelsIsNamedInThePlayersLanguage) {
  // The Chinese literal is split before the digit, since a hex escape takes all hex digits that
  // follow it and would swallow the 3. With 0 coins the text is the jewel line alone.
  for (const auto& [language, line] : {std::pair{"ja", "\xe3\x82\xb8\xe3\x83\xa5\xe3\x82\xa8\xe3\x83\xab:3"},
                                       {"zh", "\xe5\xae\x9d\xe7\x9f\xb3\xef\xbc\x9a" "3"},
                                       {"en", "Jewels: 3"}}) {
    fnd::Bundle::main().setLanguage(language);
    EXPECT_EQ(help::outcomeOf(help::Grant{0, 3}).text, line) << language;
  }
  fnd::Bundle::main().setLanguage("en");
}

TEST_F(Help, AGiftOnABalanceNearItsLimitHoldsItAtTheLimitInsteadOfWrapping) {
  constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
  // The coins stand 10 below the top and the gift adds 100, the jewels 1 below it and the gift
  // adds 5, so a plain sum would pass the largest 64-bit number. The jewel total is already there
  // and has to stay.
  data().setGold(kTop - 10);
  data().setTotal_coin_gained(kTop - 10);
  data().setJewel(kTop - 1);
  data().setTotal_jewel_gained(kTop);
  grant(100, 5);
  HelpScene* screen = open();
  claim(screen);
  EXPECT_EQ(data().Gold(), kTop);
  EXPECT_EQ(data().total_coin_gained(), kTop);
  EXPECT_EQ(data().Jewel(), kTop);
  EXPECT_EQ(data().total_jewel_gained(), kTop);
}

TEST_F(Help, WrongHashesReplayedSaltsFailedRequestsAndNothingDueCreditNothing) {
  HelpScene* screen = open();
  struct Case {
    const char* name;
    std::function<Reply(const httplib::Request&)> answer;
    const char* title;
  };
  // The salt of the claim before: a reply made for it, sent again, is not this claim's.
  std::string earlier;
  // The order matters: the first row stores the salt of its claim and the second sends it back.
  // Claims run one after another, so the handlers do not touch the string at the same time.
  const Case cases[] = {
      {"wrong hash",
       [&earlier](const httplib::Request& req) {
         earlier = req.get_param_value("salt");
         return Reply{200, R"({"salt":")" + earlier + R"(","hash":"beef","coin":100,"vc":5})"};
       },
       "n65title"},
      {"replayed salt",
       [&earlier](const httplib::Request&) {
         // The hash fits the old salt, so just the comparison with the present claim's salt can
         // refuse this reply.
         return Reply{200, R"({"salt":")" + earlier + R"(","hash":")" + hashOf(earlier) + R"(","coin":100,"vc":5})"};
       },
       "n65title"},
      {"server error", [](const httplib::Request&) { return Reply{500, "{}"}; }, "n65title"},
      {"nothing due",
       [](const httplib::Request& req) {
         // Zero amounts come with a right salt and hash: the reply is accepted, and the dialog
         // says by its other title that nothing is due.
         const std::string salt = req.get_param_value("salt");
         return Reply{200, R"({"salt":")" + salt + R"(","hash":")" + hashOf(salt) + R"(","coin":0,"vc":0})"};
       },
       "n92title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.set("/api/csrequestWithSalt", c.answer);
    const std::string texts = claim(screen);
    EXPECT_NE(texts.find(fnd::localized(c.title) + "\n"), std::string::npos) << texts;
    EXPECT_EQ(data().Gold(), 1000);
    EXPECT_EQ(data().Jewel(), 20);
  }
  // Waiting first makes the empty list mean something, as a receipt still on its way would be
  // missed. Four claims for four rows also show that a failed one is not sent again.
  ASSERT_TRUE(fnd::dispatch::waitForBackgroundWork(10));
  EXPECT_TRUE(host.targets("/api/csreceive").empty());
  EXPECT_EQ(host.targets("/api/csrequestWithSalt").size(), 4u);
}

TEST_F(Help, NoToTheQuestionBringsThePageBackAndOfflineThePageStaysHidden) {
  HelpScene* screen = open();
  screen->checkOwabi();
  EXPECT_EQ(screen->state(), 0);
  screen->startCallback();  // inert while the question is open
  stepFrames(1);
  EXPECT_EQ(running(), screen);
  dialog(screen)->pushCancel();
  stepFrames(2);
  EXPECT_EQ(screen->state(), 1);
  EXPECT_FALSE(screen->webView()->isHidden());

  reach->setFlags(0);
  clearSounds();
  HelpScene* offline = open();
  EXPECT_TRUE(offline->webView()->isHidden());
  EXPECT_NE(std::find(sounds().begin(), sounds().end(), "knock.caf"), sounds().end());
  VLUIConfirmLayer* notice = dialog(offline);
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(textsOf(notice).find(fnd::localized("n65title")), std::string::npos);
  // Behind the notice the page's place says what can still be done offline.
  notice->pushOk();
  stepFrames(2);
  auto* words = dynamic_cast<eng::TextLabel*>(offline->getChildByTag(HelpScene::kOfflineWordsTag));
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->string(), fnd::localized("help_offline"));
  // The offline words have to name the contact button by its own caption, so a change to one text
  // needs the other.
  EXPECT_NE(words->string().find(fnd::localized("cs_text1")), std::string::npos);
}

}  // namespace

namespace {

// A page that cannot be loaded (its host does not answer) gives the offline notice rather than an
// empty page; a No to the gift question keeps the empty page hidden.
TEST_F(Help, APageThatCannotLoadGivesTheOfflineNoticeNotAnEmptyPage) {
  // The network still counts as reachable here, so the notice comes from the failed load and not
  // from the check of the connection at entry. TearDown reloads the settings, which undoes the
  // address.
  fnd::Settings::shared().set("help_host", "http://127.0.0.1:1");
  clearSounds();
  HelpScene* screen = open();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(stepUntil([&] { return dialog(screen) != nullptr; }));
  EXPECT_TRUE(screen->pagesUnavailable());
  EXPECT_TRUE(screen->webView()->isHidden());
  EXPECT_NE(textsOf(dialog(screen)).find(fnd::localized("n65title")), std::string::npos);
  const auto played = sounds();
  EXPECT_EQ(std::count(played.begin(), played.end(), "knock.caf"), 1);
  dialog(screen)->pushOk();
  stepFrames(2);
  // With a loaded page a No brings it back into view; here it has to stay hidden, as there is
  // nothing loaded to show.
  screen->checkOwabi();
  ASSERT_NE(dialog(screen), nullptr);
  dialog(screen)->pushCancel();
  stepFrames(2);
  EXPECT_TRUE(screen->webView()->isHidden());
}

}  // namespace

namespace {

// The screen's buttons tapped as a player taps them: a finger on the middle of the button.
class HelpTaps : public Help {
 protected:
  // The middle of the help button of a caption ("cs_text1" or "redeem"), in view coordinates.
  eng::Vec2 buttonUnder(const std::string& key, HelpScene* screen) {
    // The caption sits on its button, so the label's position serves as the point to tap, turned
    // from engine to view coordinates. When no label matches, the failure is recorded and the tap
    // goes to the default point.
    for (const auto& c : screen->children())
      if (auto* label = dynamic_cast<eng::TextLabel*>(c.get()); label && label->string() == fnd::localized(key))
        return eng::Director::shared().engineToView(label->position());
    ADD_FAILURE() << "no caption " << key;
    return {};
  }
  void tapButton(const std::string& key, HelpScene* screen) { tapView(buttonUnder(key, screen)); }
  void tapOk(VLUIConfirmLayer* dialog) {
    eng::MenuItem* ok = dialog->buttonOK();
    ASSERT_NE(ok, nullptr);
    // The middle is half the size in the button's own space, then taken to the world and to the
    // view. The extra frame after the tap lets the dialog go away.
    const eng::Vec2 middle = ok->convertToWorldSpace({ok->contentSize().width / 2, ok->contentSize().height / 2});
    tapView(eng::Director::shared().engineToView(middle));
    stepFrames(1);
  }
  size_t dialogs(HelpScene* screen) {
    size_t n = 0;
    for (const auto& c : screen->children()) n += dynamic_cast<VLUIConfirmLayer*>(c.get()) != nullptr;
    return n;
  }
  size_t opened() { return svc::Application::shared().openURLRequests().size(); }
  long knocks() {
    const std::vector<std::string> played = sounds();
    return std::count(played.begin(), played.end(), std::string("knock.caf"));
  }
};

// Offline, "Contact us" and "Receive gift" give the connection notice the screen shows at entry,
// and no browser opens; online the form opens. A tap behind an open notice does nothing.
TEST_F(HelpTaps, OfflineTheFormAndTheGiftGiveTheConnectionNoticeAndOnlineTheFormOpens) {
  reach->setFlags(0);
  clearSounds();
  HelpScene* screen = open();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(dialogs(screen), 1u) << "the notice at entry";
  const size_t before = opened();
  tapButton("cs_text1", screen);
  tapButton("redeem", screen);
  EXPECT_EQ(dialogs(screen), 1u) << "the buttons behind the notice are inert";
  EXPECT_EQ(opened(), before);
  tapOk(dialog(screen));
  ASSERT_EQ(dialogs(screen), 0u);

  struct Case {
    const char* button;
  } cases[] = {{"cs_text1"}, {"redeem"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const long knocked = knocks();
    tapButton(c.button, screen);
    VLUIConfirmLayer* notice = dialog(screen);
    ASSERT_NE(notice, nullptr) << "the tap shows something";
    EXPECT_NE(textsOf(notice).find(fnd::localized("n65title") + "\n"), std::string::npos);
    EXPECT_NE(textsOf(notice).find(fnd::localized("n65content") + "\n"), std::string::npos);
    EXPECT_EQ(knocks(), knocked + 1);
    EXPECT_EQ(opened(), before) << "no browser opens offline";
    // Unlike the gift question, which sets the state to 0, this notice leaves it at 1.
    EXPECT_EQ(screen->state(), 1);
    EXPECT_TRUE(screen->webView()->isHidden());
    tapOk(notice);
    EXPECT_EQ(dialogs(screen), 0u);
    EXPECT_TRUE(screen->webView()->isHidden()) << "the page stays hidden offline";
  }
  EXPECT_TRUE(host.targets("/api/csrequestWithSalt").empty());
  EXPECT_EQ(std::find(logs.begin(), logs.end(), "h_go_to_cs"), logs.end());

  // The screen that was opened offline is kept, so the connection has to be asked at the tap and
  // not remembered from entry.
  reach->setFlags(tessaly::kFlagReachable);
  tapButton("cs_text1", screen);
  EXPECT_EQ(dialogs(screen), 0u);
  ASSERT_EQ(opened(), before + 1);
  EXPECT_EQ(svc::Application::shared().openURLRequests().back().rfind(host.origin() + "/form/default/?&app_id=4&", 0), 0u);
}

// Online with the pages shown, a form the device cannot open (its browser does not start) gives the
// notice over the hidden page, and its OK brings the page back.
TEST_F(HelpTaps, AFormTheBrowserCannotOpenGivesTheNoticeAndThePageComesBackAfterIt) {
  HelpScene* screen = open();
  ASSERT_TRUE(stepUntil([&] { return screen->webView()->text().find("Help") != std::string::npos; }));
  auto refusing = std::make_shared<svc::RecordingUrlLauncher>();
  refusing->answer = false;
  svc::Application::shared().setUrlLauncher(refusing);
  tapButton("cs_text1", screen);
  // The ordinary launcher goes back before the first check that can leave the test, so the shared
  // application does not go on refusing links.
  svc::Application::shared().setUrlLauncher(std::make_shared<svc::RecordingUrlLauncher>());
  EXPECT_EQ(refusing->launched.size(), 1u);
  VLUIConfirmLayer* notice = dialog(screen);
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(textsOf(notice).find(fnd::localized("n65title")), std::string::npos);
  EXPECT_TRUE(screen->webView()->isHidden()) << "the page makes way for the notice";
  tapOk(notice);
  EXPECT_FALSE(screen->webView()->isHidden());
}

// The form's address, as a tap opens it: a web link on the contact host whose every query value is
// percent-encoded (no blank, "&", "=", "#", "?" or byte above 127 left) and reads back as the
// player's facts; no secret of the game is in it.
TEST_F(HelpTaps, TheFormATapOpensCarriesEachValueEncodedAndNoSecret) {
  // These texts hold the marks that separate a query, a blank, a plus and a letter outside ASCII,
  // so a value sent raw would split or change when read back.
  data().setUserCode(std::string("AB&C=D #?ü"));
  data().setUUID(std::string("UU ID/1+2"));
  HelpScene* screen = open();
  const size_t before = opened();
  tapButton("cs_text1", screen);
  ASSERT_EQ(opened(), before + 1);
  const std::string url = svc::Application::shared().openURLRequests().back();
  EXPECT_TRUE(svc::Application::isWebLink(url)) << url;
  const std::string prefix = host.origin() + "/form/default/?&";
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  const help::Facts facts = help::Facts::current(data());
  // In the form's order; the date is checked apart (it is the tap's second).
  const std::pair<const char*, std::string> expected[] = {
      {"app_id", "4"},       {"debug_mode", "0"},        {"app_ver", facts.bundleVersion},
      {"plist_ver", facts.plistVersion},                 {"isu", "UU ID/1+2"},
      {"model", facts.model}, {"os", facts.os},          {"lang", facts.language},
      {"utc", ""},           {"code", "AB&C=D #?ü"}};
  std::string query = url.substr(prefix.size());
  size_t i = 0;
  // Walks the query field by field. For "a=1&b=2", 7 long, the ends are 3 and 7; the next start,
  // 8, passes the size and stops the loop with i at 2. An empty field at the end would still be
  // visited and fail at the missing "=".
  for (size_t at = 0; at <= query.size(); ++i) {
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    at = end + 1;
    ASSERT_LT(i, std::size(expected)) << url;
    const size_t eq = pair.find('=');
    ASSERT_NE(eq, std::string::npos) << pair;
    EXPECT_EQ(pair.substr(0, eq), expected[i].first);
    const std::string raw = pair.substr(eq + 1);
    for (char ch : raw) {
      // Bytes above 127 are negative where char is signed, so they are compared as unsigned. The
      // percent sign is allowed, being what the escapes begin with.
      const auto u = static_cast<unsigned char>(ch);
      EXPECT_TRUE(u > 0x20 && u < 0x7f && !std::strchr("&=#?+ ", ch)) << expected[i].first << ": " << raw;
    }
    if (std::string(expected[i].first) == "utc") {
      // The facts were read after the tap, so the clock may have moved to the next second; the
      // second before is accepted too.
      EXPECT_TRUE(raw == help::dateText(facts.now) || raw == help::dateText(facts.now + -1.0)) << raw;
    } else {
      EXPECT_EQ(fnd::str::percentUnescape(raw), expected[i].second) << expected[i].first;
    }
  }
  EXPECT_EQ(i, std::size(expected)) << url;
  for (const char* secret : {"contact_constant", "checksum_secret", "cipher_key", "hardware_hash_salt"}) {
    const std::string value = fnd::Settings::shared().secret(secret).reveal();
    // An empty text is found at position 0 of any string, so a secret that is not set is skipped
    // rather than reported.
    if (!value.empty()) EXPECT_EQ(url.find(value), std::string::npos) << secret;
  }
}

}  // namespace
