#include "platform/physics/IslandSolver.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btQuickprof.h>

#include "platform/WorkerPool.h"

namespace skirmish::physics_detail {

namespace {

// Bullet's profiler numbers each thread at its first timed zone with a counter
// that is not atomic (the library is built without BT_THREADSAFE); two threads
// numbered alike would grow one tree of timings together. A thread takes its
// number under a lock before it first solves.
void TakeProfilerNumber() {
    thread_local bool numbered = false;
    if (numbered) return;
    static std::mutex numbering;
    std::lock_guard lock(numbering);
    btQuickprofGetCurrentThreadIndex2();
    numbered = true;
}

// A solver's work grows with its contact rows, each solved every iteration, and
// a little with its bodies, converted and written back once.
size_t CostOf(btPersistentManifold* const* manifolds, int manifoldCount, int bodyCount) {
    size_t contacts = 0;
    for (int i = 0; i < manifoldCount; ++i) contacts += static_cast<size_t>(manifolds[i]->getNumContacts());
    return 4 * contacts + static_cast<size_t>(bodyCount);
}

}  // namespace

// Bullet's sequential solver, whose steps that go body by body may be shared
// among the pool's threads for a large batch. Each piece is Bullet's own code on
// a range: a body's solver body depends on that body alone, and the write-backs
// of one solver body or contact row touch only what belongs to it.
class IslandSolver::BatchSolver final : public btSequentialImpulseConstraintSolver {
public:
    // Set while the batch being solved is to share its body steps; then the
    // solver is used on the asking thread alone, the pool free for its pieces.
    bool shareBodySteps = false;
    bool sharedLastBatch = false;  // whether the last batch's body steps were shared
    bool sharedLastRows = false;   // whether its contact rows were set up in pieces

protected:
    void convertBodies(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info) override;
    void convertContacts(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& info) override;
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                           const btContactSolverInfo& info) override;

private:
    // The pieces of [0, count): as many as threads, each at least a few hundred items.
    static size_t PiecesOf(size_t count);
    static size_t PieceStart(size_t count, size_t pieces, size_t piece) { return count * piece / pieces; }

    bool ConvertContactsInPieces(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& info);
    void WarmStart(const btContactSolverInfo& info);

    // Solvers that set up one piece of the bodies each, in their own storage.
    std::vector<std::unique_ptr<BatchSolver>> helpers_;
    // Solvers that set up one piece of the contact rows each, straight into this one's rows.
    std::vector<std::unique_ptr<BatchSolver>> rowHelpers_;
    std::vector<int> firstRow_;  // per manifold, and one past the last
};

size_t IslandSolver::BatchSolver::PiecesOf(size_t count) {
    constexpr size_t kFewestPerPiece = 256;
    return std::clamp<size_t>(count / kFewestPerPiece, 1, static_cast<size_t>(WorkerPool::Shared().threads()));
}

// Bullet gives each body, in the batch's order, the next solver body, as long
// as every one of them has mass (one without would take the fixed body's slot
// in between). Then the bodies of a piece get the slots of their places: a
// helper sets them up as Bullet does, numbering from 0, and they are copied
// to their places and renumbered.
void IslandSolver::BatchSolver::convertBodies(btCollisionObject** bodies, int numBodies,
                                              const btContactSolverInfo& info) {
    const size_t count = static_cast<size_t>(std::max(numBodies, 0));
    const size_t pieces = shareBodySteps ? PiecesOf(count) : 1;
    const bool everyOneMoves = std::all_of(bodies, bodies + count, [](const btCollisionObject* object) {
        const btRigidBody* body = btRigidBody::upcast(object);
        return body && body->getInvMass();
    });
    sharedLastBatch = pieces > 1 && everyOneMoves;
    if (!sharedLastBatch) return btSequentialImpulseConstraintSolver::convertBodies(bodies, numBodies, info);

    while (helpers_.size() < pieces) helpers_.push_back(std::make_unique<BatchSolver>());
    m_tmpSolverBodyPool.reserve(numBodies + 1);
    m_tmpSolverBodyPool.resizeNoInitialize(numBodies);
    WorkerPool::Shared().ForEachChunk(pieces, 1, [&](size_t, size_t, size_t piece) {
        TakeProfilerNumber();
        const size_t begin = PieceStart(count, pieces, piece), end = PieceStart(count, pieces, piece + 1);
        BatchSolver& helper = *helpers_[piece];
        helper.convertBodies(bodies + begin, static_cast<int>(end - begin), info);
        std::memcpy(static_cast<void*>(&m_tmpSolverBodyPool[static_cast<int>(begin)]), &helper.m_tmpSolverBodyPool[0],
                    (end - begin) * sizeof(btSolverBody));
        for (size_t i = begin; i < end; ++i) bodies[i]->setCompanionId(static_cast<int>(i));
        helper.m_tmpSolverBodyPool.resizeNoInitialize(0);
    });
}

// Bullet sets up a manifold's contact rows in the batch's order, each point's
// contact row followed by its friction rows, and applies each row's warm start
// (the impulse kept from the last step) to the solver bodies as it goes. Where
// every manifold's rows can be counted beforehand, the rows are set up in pieces
// on the threads without the warm start, each piece by Bullet's own code straight
// into its slots, and the warm starts are then applied here in Bullet's order.
void IslandSolver::BatchSolver::convertContacts(btPersistentManifold** manifolds, int numManifolds,
                                               const btContactSolverInfo& info) {
    sharedLastRows = shareBodySteps && ConvertContactsInPieces(manifolds, numManifolds, info);
    if (!sharedLastRows) btSequentialImpulseConstraintSolver::convertContacts(manifolds, numManifolds, info);
}

bool IslandSolver::BatchSolver::ConvertContactsInPieces(btPersistentManifold** manifolds, int numManifolds,
                                                        const btContactSolverInfo& info) {
    // Cached friction directions are read back from the points, and rolling
    // friction gives a number of rows that depends on the motion.
    const size_t pieces = PiecesOf(static_cast<size_t>(std::max(numManifolds, 0)));
    if (pieces <= 1 || (info.m_solverMode & SOLVER_ENABLE_FRICTION_DIRECTION_CACHING) ||
        m_tmpSolverContactConstraintPool.size() || m_tmpSolverContactFrictionConstraintPool.size() ||
        m_tmpSolverContactRollingFrictionConstraintPool.size())
        return false;
    const int frictionRows = (info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS) ? 2 : 1;

    // Each manifold's solver bodies, found (or made, for a kinematic body and the
    // fixed one) in Bullet's order, and its rows: one per point near enough,
    // none between two bodies that cannot move.
    firstRow_.resize(static_cast<size_t>(numManifolds) + 1);
    int rows = 0;
    for (int m = 0; m < numManifolds; ++m) {
        firstRow_[static_cast<size_t>(m)] = rows;
        btPersistentManifold& manifold = *manifolds[m];
        const int a = getOrInitSolverBody(*const_cast<btCollisionObject*>(manifold.getBody0()), info.m_timeStep);
        const int b = getOrInitSolverBody(*const_cast<btCollisionObject*>(manifold.getBody1()), info.m_timeStep);
        if (m_tmpSolverBodyPool[a].m_invMass.fuzzyZero() && m_tmpSolverBodyPool[b].m_invMass.fuzzyZero()) continue;
        for (int j = 0; j < manifold.getNumContacts(); ++j) {
            const btManifoldPoint& point = manifold.getContactPoint(j);
            if (point.getDistance() > manifold.getContactProcessingThreshold()) continue;
            if (point.m_combinedRollingFriction > 0) return false;  // nothing set up yet: Bullet's own runs
            ++rows;
        }
    }
    firstRow_[static_cast<size_t>(numManifolds)] = rows;

    m_tmpSolverContactConstraintPool.resizeNoInitialize(rows);
    m_tmpSolverContactFrictionConstraintPool.resizeNoInitialize(rows * frictionRows);
    while (rowHelpers_.size() < pieces) rowHelpers_.push_back(std::make_unique<BatchSolver>());
    btContactSolverInfo coldInfo = info;
    coldInfo.m_solverMode &= ~SOLVER_USE_WARMSTARTING;
    std::atomic<bool> countsHeld{true};
    WorkerPool::Shared().ForEachChunk(pieces, 1, [&](size_t, size_t, size_t piece) {
        TakeProfilerNumber();
        // Pieces of about equal rows, cut between manifolds.
        const auto cut = [&](size_t k) {
            const int wanted = static_cast<int>(static_cast<int64_t>(rows) * static_cast<int64_t>(k) / static_cast<int64_t>(pieces));
            return static_cast<int>(std::lower_bound(firstRow_.begin(), firstRow_.end() - 1, wanted) - firstRow_.begin());
        };
        const int begin = piece == 0 ? 0 : cut(piece);
        const int end = piece + 1 == pieces ? numManifolds : cut(piece + 1);
        const int firstRow = firstRow_[static_cast<size_t>(begin)];
        const int pieceRows = firstRow_[static_cast<size_t>(end)] - firstRow;
        BatchSolver& helper = *rowHelpers_[piece];
        helper.m_tmpSolverBodyPool.initializeFromBuffer(&m_tmpSolverBodyPool[0], m_tmpSolverBodyPool.size(),
                                                        m_tmpSolverBodyPool.size());
        btSolverConstraint* contactRows = pieceRows ? &m_tmpSolverContactConstraintPool[firstRow] : nullptr;
        btSolverConstraint* frictionRowsAt = pieceRows ? &m_tmpSolverContactFrictionConstraintPool[firstRow * frictionRows] : nullptr;
        helper.m_tmpSolverContactConstraintPool.initializeFromBuffer(contactRows, 0, pieceRows);
        helper.m_tmpSolverContactFrictionConstraintPool.initializeFromBuffer(frictionRowsAt, 0, pieceRows * frictionRows);
        helper.m_fixedBodyId = m_fixedBodyId;
        for (int m = begin; m < end; ++m) helper.convertContact(manifolds[m], coldInfo);
        // The helper numbered its rows from 0; each row names its partner by number.
        const bool held = helper.m_tmpSolverContactConstraintPool.size() == pieceRows &&
                          helper.m_tmpSolverContactFrictionConstraintPool.size() == pieceRows * frictionRows &&
                          (!pieceRows || (&helper.m_tmpSolverContactConstraintPool[0] == contactRows &&
                                          &helper.m_tmpSolverContactFrictionConstraintPool[0] == frictionRowsAt)) &&
                          helper.m_tmpSolverBodyPool.size() == m_tmpSolverBodyPool.size() &&
                          helper.m_tmpSolverContactRollingFrictionConstraintPool.size() == 0;
        if (held) {
            for (int r = 0; r < pieceRows; ++r) contactRows[r].m_frictionIndex += firstRow * frictionRows;
            for (int r = 0; r < pieceRows * frictionRows; ++r) frictionRowsAt[r].m_frictionIndex += firstRow;
        } else {
            countsHeld.store(false, std::memory_order_relaxed);
        }
        helper.m_tmpSolverBodyPool.initializeFromBuffer(nullptr, 0, 0);
        helper.m_tmpSolverContactConstraintPool.initializeFromBuffer(nullptr, 0, 0);
        helper.m_tmpSolverContactFrictionConstraintPool.initializeFromBuffer(nullptr, 0, 0);
        helper.m_tmpSolverContactRollingFrictionConstraintPool.resizeNoInitialize(0);
    });
    if (!countsHeld.load()) {
        // Bullet's own counting differed from the one above: its own setting up,
        // from the start, gives its result (the rows are all it has written).
        m_tmpSolverContactConstraintPool.resizeNoInitialize(0);
        m_tmpSolverContactFrictionConstraintPool.resizeNoInitialize(0);
        return false;
    }
    WarmStart(info);
    return true;
}

// What Bullet's row setting up does to the solver bodies, row by row in its order:
// the contact row's kept impulse, then its friction rows' (Bullet's own function).
void IslandSolver::BatchSolver::WarmStart(const btContactSolverInfo& info) {
    if (!(info.m_solverMode & SOLVER_USE_WARMSTARTING)) return;
    const int rows = m_tmpSolverContactConstraintPool.size();
    for (int r = 0; r < rows; ++r) {
        btSolverConstraint& row = m_tmpSolverContactConstraintPool[r];
        btManifoldPoint& point = *static_cast<btManifoldPoint*>(row.m_originalContactPoint);
        btSolverBody* bodyA = &m_tmpSolverBodyPool[row.m_solverBodyIdA];
        btSolverBody* bodyB = &m_tmpSolverBodyPool[row.m_solverBodyIdB];
        btRigidBody* rb0 = bodyA->m_originalBody;
        btRigidBody* rb1 = bodyB->m_originalBody;
        row.m_appliedImpulse = point.m_appliedImpulse * info.m_warmstartingFactor;
        if (rb0)
            bodyA->internalApplyImpulse(row.m_contactNormal1 * bodyA->internalGetInvMass() * rb0->getLinearFactor(),
                                        row.m_angularComponentA, row.m_appliedImpulse);
        if (rb1)
            bodyB->internalApplyImpulse(-row.m_contactNormal2 * bodyB->internalGetInvMass() * rb1->getLinearFactor(),
                                        -row.m_angularComponentB, -(btScalar)row.m_appliedImpulse);
        setFrictionConstraintImpulse(row, row.m_solverBodyIdA, row.m_solverBodyIdB, point, info);
    }
}

// Bullet's end of a batch: contact impulses kept for the next step's warm
// start, joints (none here) and bodies written back, then the solver's rows let go.
btScalar IslandSolver::BatchSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                                  const btContactSolverInfo& info) {
    const size_t contacts = static_cast<size_t>(m_tmpSolverContactConstraintPool.size());
    const size_t solverBodies = static_cast<size_t>(m_tmpSolverBodyPool.size());
    const size_t pieces = shareBodySteps ? PiecesOf(std::max(contacts, solverBodies)) : 1;
    if (pieces <= 1 || m_tmpSolverNonContactConstraintPool.size() > 0)
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);

    const bool warmStarting = info.m_solverMode & SOLVER_USE_WARMSTARTING;
    WorkerPool::Shared().ForEachChunk(pieces, 1, [&](size_t, size_t, size_t piece) {
        TakeProfilerNumber();
        if (warmStarting)
            writeBackContacts(static_cast<int>(PieceStart(contacts, pieces, piece)),
                              static_cast<int>(PieceStart(contacts, pieces, piece + 1)), info);
        writeBackBodies(static_cast<int>(PieceStart(solverBodies, pieces, piece)),
                        static_cast<int>(PieceStart(solverBodies, pieces, piece + 1)), info);
    });
    m_tmpSolverContactConstraintPool.resizeNoInitialize(0);
    m_tmpSolverNonContactConstraintPool.resizeNoInitialize(0);
    m_tmpSolverContactFrictionConstraintPool.resizeNoInitialize(0);
    m_tmpSolverContactRollingFrictionConstraintPool.resizeNoInitialize(0);
    m_tmpSolverBodyPool.resizeNoInitialize(0);
    return 0;
}

// Bullet's island callback of its world (InplaceSolverIslandCallback, without
// joints): the same batches, kept instead of solved.
struct IslandSolver::Recorder final : btSimulationIslandManager::IslandCallback {
    IslandSolver& solver;
    const int batchSize;
    int openFirstBody = 0;
    int openFirstManifold = 0;

    Recorder(IslandSolver& owner, int minimumBatchSize) : solver(owner), batchSize(minimumBatchSize) {}

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                       int islandId) override {
        ++solver.last_.islands;
        if (islandId >= 0 && static_cast<size_t>(islandId) < solver.batchOfIsland_.size())
            solver.batchOfIsland_[static_cast<size_t>(islandId)] = static_cast<int>(solver.batches_.size());
        solver.bodies_.insert(solver.bodies_.end(), bodies, bodies + numBodies);
        solver.manifolds_.insert(solver.manifolds_.end(), manifolds, manifolds + numManifolds);
        // Bullet solves an island alone when batching is off, and a batch once it
        // holds more than the batch size.
        if (batchSize <= 1 || static_cast<int>(solver.manifolds_.size()) - openFirstManifold > batchSize) Close();
    }
    // The batch gathered so far; Bullet solves what is left after the last island
    // too, where a batch of nothing changes nothing.
    void Close() {
        const int bodyCount = static_cast<int>(solver.bodies_.size()) - openFirstBody;
        const int manifoldCount = static_cast<int>(solver.manifolds_.size()) - openFirstManifold;
        if (bodyCount + manifoldCount == 0) return;
        solver.batches_.push_back({openFirstBody, bodyCount, openFirstManifold, manifoldCount,
                                   CostOf(solver.manifolds_.data() + openFirstManifold, manifoldCount, bodyCount)});
        openFirstBody += bodyCount;
        openFirstManifold += manifoldCount;
    }
};

IslandSolver::IslandSolver() = default;
IslandSolver::~IslandSolver() = default;

bool IslandSolver::Solve(btDiscreteDynamicsWorld& world, btContactSolverInfo& info) {
    btConstraintSolver* own = world.getConstraintSolver();
    if (world.getNumConstraints() > 0 || !own || own->getSolverType() != BT_SEQUENTIAL_IMPULSE_SOLVER ||
        (info.m_solverMode & SOLVER_RANDMIZE_ORDER) || !world.getSimulationIslandManager()->getSplitIslands() ||
        WorkerPool::Shared().threads() <= 1)
        return false;
    own->prepareSolve(world.getNumCollisionObjects(), world.getDispatcher()->getNumManifolds());
    RecordIslands(world, info);
    SortOutSharedBodies();
    SolveBatches(world, info);
    own->allSolved(info, world.getDebugDrawer());
    return true;
}

// Bullet's island walk as its world runs it (islands built, sleeping ones
// passed over, manifolds sorted by island), into batches as its callback makes them.
void IslandSolver::RecordIslands(btDiscreteDynamicsWorld& world, const btContactSolverInfo& info) {
    last_ = {};
    batches_.clear();
    bodies_.clear();
    manifolds_.clear();
    btSimulationIslandManager& islands = *world.getSimulationIslandManager();
    batchOfIsland_.assign(static_cast<size_t>(islands.getUnionFind().getNumElements()), -1);
    Recorder recorder(*this, info.m_minimumSolverBatchSize);
    islands.buildAndProcessIslands(world.getDispatcher(), world.getCollisionWorld(), &recorder);
    recorder.Close();
}

// Which batches may be solved at the same time as any other: those whose
// manifolds reach no body that Bullet's solver writes into but theirs.
void IslandSolver::SortOutSharedBodies() {
    independent_.clear();
    inOrder_.clear();
    // A batch alone (a pressed crowd's step) has no other to share a body with.
    if (batches_.size() == 1) independent_.push_back(0);
    for (size_t b = 0; b < batches_.size() && batches_.size() > 1; ++b) {
        const Batch& batch = batches_[b];
        bool shares = false;
        for (int m = batch.firstManifold; m < batch.firstManifold + batch.manifoldCount && !shares; ++m) {
            const btPersistentManifold& manifold = *manifolds_[static_cast<size_t>(m)];
            for (const btCollisionObject* object : {manifold.getBody0(), manifold.getBody1()}) {
                const btRigidBody* body = btRigidBody::upcast(object);
                // The solver stands every object without mass or kinematic motion for
                // one fixed body of its own and reads nothing of it.
                if (!body || (!body->getInvMass() && !body->isKinematicObject())) continue;
                const int island = object->getIslandTag();
                if (body->isKinematicObject() || island < 0 || static_cast<size_t>(island) >= batchOfIsland_.size() ||
                    batchOfIsland_[static_cast<size_t>(island)] != static_cast<int>(b)) {
                    shares = true;
                    break;
                }
            }
        }
        (shares ? inOrder_ : independent_).push_back(b);
    }
    last_.batches = batches_.size();
    last_.inOrder = inOrder_.size();
    for (const Batch& batch : batches_) {
        last_.manifolds += static_cast<size_t>(batch.manifoldCount);
        last_.largest = std::max(last_.largest, static_cast<size_t>(batch.manifoldCount));
    }
}

void IslandSolver::SolveOne(BatchSolver& solver, const Batch& batch, btContactSolverInfo& info,
                            btIDebugDraw* debugDrawer, btDispatcher* dispatcher) {
    btCollisionObject** bodies = batch.bodyCount ? bodies_.data() + batch.firstBody : nullptr;
    btPersistentManifold** manifolds = batch.manifoldCount ? manifolds_.data() + batch.firstManifold : nullptr;
    solver.solveGroup(bodies, batch.bodyCount, manifolds, batch.manifoldCount, nullptr, 0, info, debugDrawer,
                      dispatcher);
}

IslandSolver::BatchSolver& IslandSolver::SolverOfShare(size_t share) {
    while (solvers_.size() <= share) solvers_.push_back(std::make_unique<BatchSolver>());
    return *solvers_[share];
}

// The batches handed out largest first, the in-order ones as one piece among
// them, to as many shares as there are threads; each share solves with its own
// solver. A batch holding most of the work bounds the step however the rest is
// shared: it is solved first, on the asking thread, sharing its body steps.
void IslandSolver::SolveBatches(btDiscreteDynamicsWorld& world, btContactSolverInfo& info) {
    btIDebugDraw* debugDrawer = world.getDebugDrawer();
    btDispatcher* dispatcher = world.getDispatcher();
    constexpr size_t kInOrder = SIZE_MAX;

    std::sort(independent_.begin(), independent_.end(), [&](size_t a, size_t b) {
        return batches_[a].cost > batches_[b].cost || (batches_[a].cost == batches_[b].cost && a < b);
    });
    size_t inOrderCost = 0, totalCost = 0;
    for (size_t b : inOrder_) inOrderCost += batches_[b].cost;
    for (const Batch& batch : batches_) totalCost += batch.cost;
    std::vector<size_t>& work = independent_;
    if (!inOrder_.empty()) {
        const auto at = std::find_if(work.begin(), work.end(), [&](size_t b) { return batches_[b].cost < inOrderCost; });
        work.insert(at, kInOrder);
    }

    size_t first = 0;
    if (!work.empty() && work[0] != kInOrder && 2 * batches_[work[0]].cost > totalCost) {
        BatchSolver& solver = SolverOfShare(0);
        solver.shareBodySteps = true;
        SolveOne(solver, batches_[work[0]], info, debugDrawer, dispatcher);
        solver.shareBodySteps = false;
        last_.sharedBodySteps = solver.sharedLastBatch;
        last_.sharedContactRows = solver.sharedLastRows;
        first = 1;
    }

    const size_t shares = std::min(work.size() - first, static_cast<size_t>(WorkerPool::Shared().threads()));
    if (shares <= 1) {
        for (size_t item = first; item < work.size(); ++item) {
            if (work[item] != kInOrder) SolveOne(SolverOfShare(0), batches_[work[item]], info, debugDrawer, dispatcher);
            else
                for (size_t b : inOrder_) SolveOne(SolverOfShare(0), batches_[b], info, debugDrawer, dispatcher);
        }
        return;
    }
    SolverOfShare(shares - 1);
    std::atomic<size_t> next{first};
    WorkerPool::Shared().ForEachChunk(shares, 1, [&](size_t, size_t, size_t share) {
        TakeProfilerNumber();
        BatchSolver& solver = *solvers_[share];
        for (size_t item = next.fetch_add(1, std::memory_order_relaxed); item < work.size();
             item = next.fetch_add(1, std::memory_order_relaxed)) {
            if (work[item] != kInOrder) {
                SolveOne(solver, batches_[work[item]], info, debugDrawer, dispatcher);
                continue;
            }
            for (size_t b : inOrder_) SolveOne(solver, batches_[b], info, debugDrawer, dispatcher);
        }
    });
}

}  // namespace skirmish::physics_detail
