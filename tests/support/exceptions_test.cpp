/*
 * Checks the texts that PemuException and MenuException carry: what each PemuException constructor
 * leaves in the fields its getters read back, and that a message does not depend on the storage it
 * came from. Each test builds its own exceptions, so none relies on another having run first.
 */
#include "support/exceptions.h"

#include <gtest/gtest.h>

#include <memory>

TEST(PemuException, MessageOnlyConstructorFillsDefaults) {
  for (const std::string message : {"", "Unhandled Media child : X in writeMedia"}) {
    const PemuException e(message);
    EXPECT_EQ(e.getMessage(), message);
    EXPECT_EQ(e.getCategory(), "Unknown");
    EXPECT_EQ(e.getSeverity(), "errorStop");
    EXPECT_EQ(e.getClassName(), "PemuException");
  }
}

TEST(PemuException, ThreeTextConstructorLeavesClassNameEmpty) {
  // The arguments go severity, category, message, as the getters below show; swapping the first
  // two would still compile.
  const PemuException e(std::string(errorStop), std::string(unknownSystemExceptionType), "CallThread::execute()");
  EXPECT_EQ(e.getMessage(), "CallThread::execute()");
  EXPECT_EQ(e.getCategory(), "unknownSystemExceptionType");
  EXPECT_EQ(e.getSeverity(), "errorStop");
  EXPECT_EQ(e.getClassName(), "");
}

TEST(PemuException, GetMessageReturnsACopy) {
  const PemuException e("original");
  std::string copy = e.getMessage();
  copy += " changed";
  EXPECT_EQ(e.getMessage(), "original");
}

TEST(PemuException, TypeNamesHoldTheirOwnNames) {
  EXPECT_EQ(unknownSystemExceptionType, "unknownSystemExceptionType");
  EXPECT_EQ(okException, "okException");
  EXPECT_EQ(badUserInput, "badUserInput");
  EXPECT_EQ(errorStop, "errorStop");
  EXPECT_EQ(errorWarning, "errorWarning");
}

TEST(PemuException, ThrownByValueCaughtByReference) {
  try {
    throw PemuException("boom");
  } catch (const PemuException& e) {
    EXPECT_EQ(e.getMessage(), "boom");
  }
}

TEST(MenuException, KeepsItsOwnCopyOfTheText) {
  auto text = std::make_unique<char16_t[]>(4);
  text[0] = u'a';
  text[1] = u'b';
  text[2] = u'c';
  text[3] = 0;
  const MenuException e(text.get());
  // Overwriting the source first exposes a kept pointer even without ASan: the message would then
  // read "Xbc".
  text[0] = u'X';
  text.reset();  // under ASan a kept pointer would be a use after free
  EXPECT_EQ(e.getMessage(), u"abc");
}

TEST(MenuException, EmptyTextAndCopiesAreSafe) {
  const MenuException empty(u"");
  EXPECT_TRUE(empty.getMessage().empty());
  const MenuException original(u"size too large");
  MenuException copy = original;
  {
    // The moved-to object dies at the end of this block, before the original is read again, so
    // text storage wrongly shared between copies could show up there.
    MenuException moved = std::move(copy);
    EXPECT_EQ(moved.getMessage(), u"size too large");
  }
  EXPECT_EQ(original.getMessage(), u"size too large");
}
