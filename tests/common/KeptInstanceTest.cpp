// The object kept for the run: made once on first use, the same one after, made again only when its
// owner freed it; peek never makes one.

#include <gtest/gtest.h>

#include <QObject>
#include <memory>

#include "u_KeptInstance.h"

using Common::KeptInstance;

TEST(KeptInstance, MakesOnceAndAgainOnlyAfterTheOwnerFreedIt) {
    KeptInstance<QObject> kept;
    QObject owner;
    int made = 0;
    const auto make = [&] {
        ++made;
        return new QObject(&owner);
    };
    EXPECT_EQ(kept.peek(), nullptr) << "nothing before the first use";
    EXPECT_EQ(made, 0);

    QObject* first = kept.get(make);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parent(), &owner);
    EXPECT_EQ(kept.get(make), first);
    EXPECT_EQ(kept.peek(), first);
    EXPECT_EQ(made, 1);

    delete first;  // as the owner frees it
    EXPECT_EQ(kept.peek(), nullptr) << "a freed object is not handed out";
    QObject* second = kept.get(make);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(kept.peek(), second);
}

TEST(KeptInstance, AnObjectWithoutAnOwnerIsKeptByWhoMadeIt) {
    // A module made where there is no application object: its maker holds it, the keeper only points.
    KeptInstance<QObject> kept;
    auto own = std::make_unique<QObject>();
    EXPECT_EQ(kept.get([&] { return own.get(); }), own.get());
    own.reset();
    EXPECT_EQ(kept.peek(), nullptr);
}
