// The frame loop, callbacks, activation, removal and references.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/World.h"

using namespace skirmish;

namespace {

// Records every callback it receives, with its own label, into a shared journal.
class Recorder : public Behaviour {
public:
    SKIRMISH_COMPONENT(Recorder, Behaviour)
    std::string label = "r";
    // Stays null until a test attaches it, and Note then drops the call.
    std::vector<std::string>* journal = nullptr;

    // On an active object Awake and OnEnable run inside AddComponent, before the caller can attach
    // a journal, so the null check is needed. The label is read at each call, so a later change
    // shows in the entries that follow.
    void Note(const char* what) {
        if (journal) journal->push_back(label + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// Creates a child Recorder from inside its own Update, once.
class Spawner : public Behaviour {
public:
    SKIRMISH_COMPONENT(Spawner, Behaviour)
    std::vector<std::string>* journal = nullptr;
    bool spawned = false;
    // Writes to the journal without a null check, so the journal must be attached before the first
    // frame.
    void Update() override {
        if (spawned) return;
        spawned = true;
        auto& made = world()->CreateGameObject("made").AddComponent<Recorder>();
        // Fields set by the creator after creation must be visible to Start.
        made.label = "made";
        // Attached only after AddComponent has returned, so Awake and OnEnable of the new object
        // leave no entry.
        made.journal = journal;
        journal->push_back("spawner.created");
    }
};

// Holds references to check remapping on clones.
class Linker : public Behaviour {
public:
    // Its references cover a target inside the copied hierarchy, one outside it, the component
    // itself, and a list that mixes both kinds.
    SKIRMISH_COMPONENT(Linker, Behaviour)
    Ref<GameObject> child;
    Ref<Transform> outside;
    Ref<Linker> self;
    std::vector<Ref<GameObject>> many;
};

// Drops each line that contains the text anywhere, label included, and keeps the order of the
// rest. Tests with frames of 1/60 s use it to ignore FixedUpdate: such a frame is shorter than the
// 0.02 s fixed step, so not every frame has one.
std::vector<std::string> Without(const std::vector<std::string>& journal, const std::string& what) {
    std::vector<std::string> kept;
    for (auto& line : journal)
        if (line.find(what) == std::string::npos) kept.push_back(line);
    return kept;
}

}  // namespace

SKIRMISH_FIELDS(Recorder, label)
SKIRMISH_FIELDS(Spawner)
SKIRMISH_FIELDS(Linker, child, outside, self, many)
SKIRMISH_REGISTER_COMPONENT(Linker);

TEST(World, CallbacksRunInFramePhaseOrder) {
    std::vector<std::string> journal;  // outlives the world, whose removal still reports
    World world;
    auto& r = world.CreateGameObject("a").AddComponent<Recorder>();
    r.journal = &journal;
    journal.clear();  // Awake/OnEnable ran before the journal was attached

    world.Step(0.02f);  // exactly one fixed step
    // Start comes ahead of the first FixedUpdate, within the same frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

TEST(World, FixedStepsFollowScaledTime) {
    std::vector<std::string> journal;  // outlives the world, whose removal still reports
    World world;
    auto& r = world.CreateGameObject("a").AddComponent<Recorder>();
    r.journal = &journal;
    world.Step(1.0f / 60);  // Start
    // Clears the journal after counting, so each call reports only the fixed steps since the call
    // before.
    auto countFixed = [&] {
        int n = 0;
        for (auto& line : journal) n += line == "r.FixedUpdate";
        journal.clear();
        return n;
    };
    // Throws away what the starting frame recorded.
    countFixed();
    world.RunFor(1.0f, 60);
    EXPECT_EQ(countFixed(), 50);  // 1 s / 0.02 s
    world.time.timeScale = 0.2f;
    world.RunFor(1.0f, 60);
    // One second at a scale of 0.2 is 0.2 s of game time, and 0.2 / 0.02 gives 10 steps.
    EXPECT_EQ(countFixed(), 10);
    world.time.timeScale = 0;
    world.RunFor(1.0f, 60);
    // Frames still run at scale 0, but game time stands still and no fixed step falls due.
    EXPECT_EQ(countFixed(), 0);
}

TEST(World, StartIsDeferredPastTheCreatingCall) {
    std::vector<std::string> journal;  // outlives the world, whose removal still reports
    World world;
    // The journal is attached before the first frame, as the spawner writes to it in its first
    // Update.
    world.CreateGameObject("spawner").AddComponent<Spawner>().journal = &journal;
    world.Step(1.0f / 60);  // spawner starts and creates in Update
    // The new object gets neither Start nor Update nor LateUpdate in the frame that created it,
    // even though its journal is attached by then.
    EXPECT_EQ(Without(journal, "Fixed"), (std::vector<std::string>{"spawner.created"}));
    journal.clear();
    world.Step(1.0f / 60);
    // The creator's label reached Start: Start ran after the creating call returned.
    EXPECT_EQ(Without(journal, "Fixed"), (std::vector<std::string>{"made.Start", "made.Update", "made.LateUpdate"}));
}

TEST(World, ActivationCallsEnableDisableAndAwakeOnce) {
    std::vector<std::string> journal;  // outlives the world, whose removal still reports
    World world;
    GameObject& parent = world.CreateGameObject("parent");
    GameObject& child = world.CreateGameObject("child", &parent.transform());
    // With the parent inactive first, AddComponent does not call Awake. That leaves time to attach
    // the journal, so this test can record Awake and OnEnable.
    parent.SetActive(false);
    auto& r = child.AddComponent<Recorder>();
    r.journal = &journal;
    world.Step(1.0f / 60);
    EXPECT_TRUE(journal.empty()) << "nothing runs under an inactive parent";

    parent.SetActive(true);
    // Both calls happen inside SetActive, with no frame in between.
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    journal.clear();
    parent.SetActive(false);
    parent.SetActive(true);
    // Switching off and on again repeats OnEnable but not Awake.
    EXPECT_EQ(journal, (std::vector<std::string>{"r.OnDisable", "r.OnEnable"}));
    journal.clear();
    // No frame has run since the object became active, so Start is still due when the behaviour is
    // disabled.
    r.SetEnabled(false);
    world.Step(1.0f / 60);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.OnDisable"})) << "a disabled behaviour gets no Start or Update";
    r.SetEnabled(true);
    world.Step(1.0f / 60);
    // The journal was not cleared, so the first entry is still the OnDisable from before. The
    // Start held back while disabled comes in the first frame after enabling.
    EXPECT_EQ(Without(journal, "Fixed"), (std::vector<std::string>{"r.OnDisable", "r.OnEnable", "r.Start", "r.Update",
                                                                   "r.LateUpdate"}));
}

TEST(World, DestroyRemovesAtFrameEndOrAfterDelay) {
    World world;
    GameObject& now = world.CreateGameObject("now");
    GameObject& later = world.CreateGameObject("later");
    // A Ref turns false once its object is gone, so it can be tested after removal, when the plain
    // references now and later must no longer be used.
    Ref<GameObject> nowRef(now), laterRef(later);

    world.Destroy(now);
    EXPECT_TRUE(nowRef) << "removal waits for the end of the frame";
    world.Step(1.0f / 60);
    EXPECT_FALSE(nowRef);

    world.Destroy(later, 0.5f);
    // 0.45 s falls short of the 0.5 s delay; the further 0.1 s brings the total to 0.55 s and
    // passes it.
    world.RunFor(0.45f, 60);
    EXPECT_TRUE(laterRef);
    world.RunFor(0.1f, 60);
    EXPECT_FALSE(laterRef);
}

TEST(World, DelayedDestroyCountsScaledTime) {
    World world;
    Ref<GameObject> target(world.CreateGameObject("t"));
    world.Destroy(*target, 1.0f);
    world.time.timeScale = 0;
    // At scale 0 five seconds of frames add nothing to the delay.
    world.RunFor(5.0f, 60);
    EXPECT_TRUE(target);
    world.time.timeScale = 0.5f;
    // At half speed 1.9 s count as 0.95 s, just under the delay of 1 s. The next 0.2 s add 0.1 s,
    // which makes 1.05 s.
    world.RunFor(1.9f, 60);
    EXPECT_TRUE(target);
    world.RunFor(0.2f, 60);
    EXPECT_FALSE(target);
}

TEST(World, RemovingAParentRemovesChildrenAndEmptiesRefs) {
    std::vector<std::string> journal;  // outlives the world, whose removal still reports
    World world;
    GameObject& parent = world.CreateGameObject("parent");
    GameObject& child = world.CreateGameObject("child", &parent.transform());
    auto& r = child.AddComponent<Recorder>();
    r.journal = &journal;
    Ref<Recorder> recorder(r);
    Ref<GameObject> childRef(child);
    // Only the parent is named; the child and its component go with it when the frame ends, which
    // is why a step has to follow.
    world.Destroy(parent);
    world.Step(1.0f / 60);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(recorder);
    // OnDestroy is the last callback a component receives.
    EXPECT_EQ(journal.back(), "r.OnDestroy");
    EXPECT_EQ(world.objectCount(), 0u);
}

// The parts of an inactive object go with it as they were: they never ran, and
// leaving their parent does not wake them up as if they had become active.
TEST(World, RemovingAnInactiveObjectWakesNoneOfItsParts) {
    std::vector<std::string> journal;  // outlives the world, whose removal still reports
    World world;
    GameObject& holder = world.CreateGameObject("holder");
    GameObject& parent = world.CreateGameObject("parent", &holder.transform());
    GameObject& sibling = world.CreateGameObject("sibling", &holder.transform());
    // Must come before the child gets its Recorder; under an active parent Awake would run at
    // once.
    parent.SetActive(false);
    GameObject& child = world.CreateGameObject("child", &parent.transform());
    auto& r = child.AddComponent<Recorder>();
    r.journal = &journal;
    world.Step(1.0f / 60);
    world.Destroy(parent);
    world.Step(1.0f / 60);
    // A further frame after the removal would show a callback that had only been put off, such as
    // a late Start.
    world.Step(1.0f / 60);
    EXPECT_TRUE(journal.empty()) << "nothing of the removed part ran";
    // Stops the test here if the count is wrong, since the next line asks for the child at index
    // 0.
    ASSERT_EQ(holder.transform().childCount(), 1);
    EXPECT_EQ(holder.transform().GetChild(0), &sibling.transform()) << "the parent's other children stay";
    // The holder and the sibling remain; the parent and its child are gone.
    EXPECT_EQ(world.objectCount(), 2u);
}

TEST(World, ComponentRemovalLeavesTheObject) {
    World world;
    GameObject& go = world.CreateGameObject("go");
    Ref<Recorder> recorder(go.AddComponent<Recorder>());
    // Destroying a component also waits for the end of the frame, and empties references to it
    // just as for an object.
    world.Destroy(*recorder);
    world.Step(1.0f / 60);
    EXPECT_FALSE(recorder);
    EXPECT_EQ(go.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(world.Find("go"), &go);
}

TEST(World, LookupsFindActiveObjectsOnly) {
    World world;
    GameObject& a = world.CreateGameObject("unit");
    a.tag = "TeamA";
    GameObject& b = world.CreateGameObject("unit");
    b.tag = "TeamA";
    GameObject& child = world.CreateGameObject("child", &a.transform());
    child.AddComponent<Recorder>();
    // Both objects carry the tag, and the single lookup returns the one created first.
    EXPECT_EQ(world.FindWithTag("TeamA"), &a);
    EXPECT_EQ(world.FindGameObjectsWithTag("TeamA").size(), 2u);
    EXPECT_EQ(a.GetComponentInChildren<Recorder>(), child.GetComponent<Recorder>());
    // The search upwards starts at the object itself, so it finds the child's own transform and
    // not that of its parent.
    EXPECT_EQ(child.GetComponentInParent<Transform>(), &child.transform());
    // This also makes the child inactive, although its own switch was not touched. The Recorder
    // sits on that child, so the lookups below find it only when passed true, which includes
    // inactive objects.
    a.SetActive(false);
    EXPECT_EQ(world.FindWithTag("TeamA"), &b);
    EXPECT_EQ(a.GetComponentInChildren<Recorder>(true), child.GetComponent<Recorder>());
    EXPECT_EQ(world.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(world.FindObjectOfType<Recorder>(true), nullptr);
}

TEST(World, InstantiateRemapsReferencesIntoTheCopy) {
    World world;
    GameObject& outsider = world.CreateGameObject("outsider");
    GameObject& original = world.CreateGameObject("original");
    GameObject& child = world.CreateGameObject("child", &original.transform());
    child.transform().SetLocalPosition({1, 2, 3});
    auto& linker = original.AddComponent<Linker>();
    linker.child = Ref<GameObject>(child);
    linker.outside = Ref<Transform>(outsider.transform());
    linker.self = Ref<Linker>(linker);
    // Holds one target inside the copied hierarchy and one outside, to show that each element is
    // remapped on its own.
    linker.many = {Ref<GameObject>(child), Ref<GameObject>(outsider)};

    GameObject& copy = world.Instantiate(original, Vector3{10, 0, 0}, Quaternion::identity());
    auto* copied = copy.GetComponent<Linker>();
    // The checks below read through this pointer, so the test stops here if the copy has no
    // Linker.
    ASSERT_NE(copied, nullptr);
    GameObject* copiedChild = &copy.transform().GetChild(0)->gameObject();
    // References to the original's child and to the original component now point at their
    // counterparts in the copy.
    EXPECT_EQ(copied->child.get(), copiedChild);
    EXPECT_EQ(copied->self.get(), copied);
    EXPECT_EQ(copied->outside.get(), &outsider.transform()) << "references leaving the copy stay as they are";
    EXPECT_EQ(copied->many[0].get(), copiedChild);
    EXPECT_EQ(copied->many[1].get(), &outsider);
    // The child keeps its local (1, 2, 3), and the copy stands at (10, 0, 0) without rotation,
    // which gives (11, 2, 3).
    EXPECT_EQ(copiedChild->transform().position(), (Vector3{11, 2, 3}));
    EXPECT_NE(copy.GetInstanceID(), original.GetInstanceID());
}
