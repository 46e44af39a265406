// The lines a screen reader is told of the status log after each action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/text/NewLines.h"
#include "runtime/text/TextPane.h"

namespace {

using Lines = std::vector<std::string>;

TEST(NewLines, OnlyLinesAddedAtTheEndSinceLastAskedAreNew) {
  rt::TTextPane log;
  log.Add("程式資訊");
  rt::TNewLines news(log);
  EXPECT_EQ(news.Take(), Lines{});  // what it held at the start is not new

  log.Add("尚未載入檔案");
  EXPECT_EQ(news.Take(), Lines{"尚未載入檔案"});
  EXPECT_EQ(news.Take(), Lines{});  // told once

  // One action adds several lines: all of them, in order.
  log.Add("這是Ben同學");
  log.Add("起始 TickTime=10 mS");
  log.Add("");
  EXPECT_EQ(news.Take(), (Lines{"這是Ben同學", "起始 TickTime=10 mS", ""}));

  // A clear is no news, nor what stands in the log after it; what is added
  // after that is.
  log.Clear();
  EXPECT_EQ(news.Take(), Lines{});
  log.Add("處理存檔完成");
  EXPECT_EQ(news.Take(), Lines{"處理存檔完成"});
}

TEST(NewLines, WhatTheUserTypesIsNoNewsWhatIsAddedAfterItIs) {
  rt::TTextPane log;
  log.Add("a");
  log.Add("b");
  rt::TNewLines news(log);
  log.SetText("a\r\nB\r\nc\r\n");  // the user changed a line and added one
  EXPECT_EQ(news.Take(), Lines{});
  log.Replace(3, 3, "d");  // and is typing another at the end (the last, empty segment)
  EXPECT_EQ(news.Take(), Lines{});
  // Adding after a line without a break adds a break first and none after
  // (the pane's rule): the added line is the pane's last all the same.
  log.Add("e");
  EXPECT_EQ(news.Take(), Lines{"e"});
  log.Add("f");
  log.Add("g\nh");  // a text with a break adds two lines
  EXPECT_EQ(news.Take(), (Lines{"f", "g", "h"}));
}

TEST(NewLines, ALongRunTellsItsLastLines) {
  rt::TTextPane log;
  rt::TNewLines news(log);
  for (std::size_t i = 0; i < rt::MOST_NEW_LINES * 3; ++i) log.Add(std::to_string(i));
  const Lines told = news.Take();
  ASSERT_EQ(told.size(), rt::MOST_NEW_LINES);
  EXPECT_EQ(told.front(), std::to_string(rt::MOST_NEW_LINES * 2));
  EXPECT_EQ(told.back(), std::to_string(rt::MOST_NEW_LINES * 3 - 1));
}

}  // namespace
