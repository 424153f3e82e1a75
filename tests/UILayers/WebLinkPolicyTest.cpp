// The web view popup's link policy: which tapped links load inside, which leave for the browser
// or another application; loads not started by a tap always stay inside.
#include <gtest/gtest.h>

#include "UILayers/VLWebViewLayer.h"

namespace {

using Nav = ui::WebView::NavigationType;

TEST(WebLinkPolicy, TappedLinksByHost) {
  WebLinkHosts hosts;
  hosts.socialDomain = "social.example";
  hosts.boardHost = "board.example";
  hosts.microblogDomain = "micro.example";
  hosts.staticHost = "static.mirel.example";
  struct Case {
    const char* url;
    WebLinkAction action;
  } cases[] = {
      {"https://www.social.example/people/hana", WebLinkAction::SocialProfile},
      {"https://social.example/people/hana", WebLinkAction::OpenOutside},  // the bare domain is no profile
      {"https://board.example/thread/1", WebLinkAction::OpenOutside},
      {"https://m.micro.example/mirel", WebLinkAction::Microblog},
      {"about:blank", WebLinkAction::LoadInside},
      {"https://static.mirel.example/notice/mirel/release/b.html", WebLinkAction::LoadInside},
      {"https://cdn.static.mirel.example/x.html", WebLinkAction::LoadInside},
      {"https://static.mirel.example.evil.example/x.html", WebLinkAction::OpenOutside},
      {"https://evilstatic.mirel.example/x.html", WebLinkAction::OpenOutside},
      {"https://elsewhere.example/", WebLinkAction::OpenOutside},
  };
  for (const Case& c : cases) EXPECT_EQ(webLinkAction(c.url, Nav::LinkClicked, hosts), c.action) << c.url;
  for (Nav other : {Nav::Other, Nav::FormSubmitted, Nav::BackForward, Nav::Reload, Nav::FormResubmitted})
    EXPECT_EQ(webLinkAction("https://elsewhere.example/", other, hosts), WebLinkAction::LoadInside);
}

}  // namespace
