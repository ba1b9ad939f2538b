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

protected:
    void convertBodies(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info) override;
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                           const btContactSolverInfo& info) override;

private:
    // The pieces of [0, count): as many as threads, each at least a few hundred items.
    static size_t PiecesOf(size_t count);
    static size_t PieceStart(size_t count, size_t pieces, size_t piece) { return count * piece / pieces; }

    // Solvers that set up one piece of the bodies each, in their own storage.
    std::vector<std::unique_ptr<BatchSolver>> helpers_;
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
    for (size_t b = 0; b < batches_.size(); ++b) {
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
