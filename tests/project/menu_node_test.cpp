#include "project/menu_node.h"
#include "tests/common/menu_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A node with its own type name, as every node class has.
class Named : public MenuNode {
 public:
  explicit Named(std::u16string_view name) : MenuNode(name) {}
};

// Counts its destructions, so that a test can see each node deleted exactly once.
class Counted : public MenuNode {
 public:
  explicit Counted(int& deaths) : MenuNode(u"Counted"), deaths(deaths) {}
  ~Counted() override { ++deaths; }

 private:
  int& deaths;
};

using treetest::hang;

TEST(MenuNode, ObjectIDsCountConstructionsAcrossTrees) {
  MenuNode first;
  Named second(u"Title");
  EXPECT_EQ(second.getObjectID(), first.getObjectID() + 1);
  // A restored number does not move the counter.
  first.setObjectID(first.getObjectID() + 100);
  MenuNode third;
  EXPECT_EQ(third.getObjectID(), second.getObjectID() + 1);
  EXPECT_TRUE(third.getTypeName().empty());
  EXPECT_EQ(third.getParent(), nullptr);
  EXPECT_EQ(third.getChildCount(), 0);
}

TEST(MenuNode, GetChildOutsideTheListIsNull) {
  MenuNode empty;
  EXPECT_EQ(empty.getChild(0), nullptr);
  MenuNode parent;
  MenuNode* child = hang(parent, new MenuNode);
  EXPECT_EQ(parent.getChild(0), child);
  for (uint32_t index : {1u, 2u, 0xFFFFFFFFu}) EXPECT_EQ(parent.getChild(index), nullptr) << index;
}

TEST(MenuNode, RemoveChildTakesOutEveryEntryAndReportsWhetherThereWereChildren) {
  MenuNode parent;
  MenuNode stranger;
  EXPECT_FALSE(parent.removeChild(&stranger));

  MenuNode* a = hang(parent, new MenuNode);
  MenuNode* b = hang(parent, new MenuNode);
  parent.addChild(a);  // listed twice
  ASSERT_EQ(parent.getChildCount(), 3);

  EXPECT_TRUE(parent.removeChild(&stranger));  // true although the node was not a child
  EXPECT_EQ(parent.getChildCount(), 3);

  EXPECT_TRUE(parent.removeChild(a));
  ASSERT_EQ(parent.getChildCount(), 1);
  EXPECT_EQ(parent.getChild(0), b);
  EXPECT_EQ(a->getParent(), &parent);  // neither deleted nor changed
  delete a;
}

TEST(MenuNode, LookupsByTypeName) {
  // root
  //   Title t1
  //     Title t2
  //       Title t3
  //     Chapter
  //   Media
  //     Title t4
  Named root(u"Title");
  MenuNode* t1 = hang(root, new Named(u"Title"));
  MenuNode* t2 = hang(*t1, new Named(u"Title"));
  MenuNode* t3 = hang(*t2, new Named(u"Title"));
  MenuNode* chapter = hang(*t1, new Named(u"Chapter"));
  MenuNode* media = hang(root, new Named(u"Media"));
  MenuNode* t4 = hang(*media, new Named(u"Title"));

  EXPECT_EQ(root.getChildrenByType(u"Title"), (std::vector<MenuNode*>{t1}));
  EXPECT_TRUE(root.getChildrenByType(u"title").empty());
  EXPECT_EQ(t1->getChildrenByType(u"Chapter"), (std::vector<MenuNode*>{chapter}));

  std::vector<MenuNode*> list{media};  // appended to, not cleared
  root.collectDescendantsByType(u"Title", list);
  EXPECT_EQ(list, (std::vector<MenuNode*>{media, t1, t2, t3, t4}));

  // The first match in pre-order wins, this node included.
  t3->setObjectID(root.getObjectID());
  EXPECT_EQ(root.findByObjectID(root.getObjectID()), &root);
  t4->setObjectID(t2->getObjectID());
  EXPECT_EQ(root.findByObjectID(t2->getObjectID()), t2);
  EXPECT_EQ(root.findByObjectID(chapter->getObjectID()), chapter);
  EXPECT_EQ(media->findByObjectID(chapter->getObjectID()), nullptr);
}

TEST(MenuNode, DeletingTheRootDeletesEveryNodeOnce) {
  int deaths = 0;
  {
    auto root = std::make_unique<Counted>(deaths);
    MenuNode* a = hang(*root, new Counted(deaths));
    MenuNode* b = hang(*a, new Counted(deaths));
    hang(*b, new Counted(deaths));
    hang(*root, new Counted(deaths));
    root->addChild(a);  // a child listed twice is still deleted once
  }
  EXPECT_EQ(deaths, 5);
}

}  // namespace
