#pragma once
// Private to the physics folder: the step's contact solving, Bullet's own,
// with its island batches shared among the WorkerPool's threads.
//
// Bullet's world solves the awake islands one after another through one
// sequential-impulse solver, gathering small islands into one batch until the
// batch holds more than `m_minimumSolverBatchSize` manifolds. A batch's result
// depends on what else is in it (the iterations stop on the residual of the
// whole batch, and its static contacts share one fixed solver body), so the
// batches are kept exactly: Bullet's island walk runs as before, and only the
// solving of each batch is put off and handed out. Batches share no moving
// body, and a solver keeps nothing from one batch to the next but the storage
// it grew, so each thread solves its batches with a solver of its own and every
// body ends as it would have. Bullet, built without BT_THREADSAFE, writes the
// solver's slot into a kinematic body it meets and writes the body's speed and
// pose back at the end of a batch; a kinematic body touches any number of
// islands, so the batches touching one (or a moving body of another batch) are
// solved one after another in their order, on one thread.
//
// In a pressing crowd nearly every body ends in one island, solved by one
// solver; the parts of its solving that go body by body or row by row (setting
// up the solver's bodies and contact rows, writing speeds, poses and contact
// impulses back) are then shared among the threads too, each piece run by
// Bullet's own code. Its iterations stay on one thread: each row reads what the
// rows before it did to its bodies.

#include <cstddef>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace skirmish::physics_detail {

class IslandSolver {
public:
    IslandSolver();
    ~IslandSolver();
    IslandSolver(const IslandSolver&) = delete;
    IslandSolver& operator=(const IslandSolver&) = delete;

    // Solves the step's contacts of `world` as its own solveConstraints does.
    // False, with nothing done, where the batches cannot be shared the same way
    // (joints, a solver other than Bullet's sequential one, the random row order
    // whose seed runs on from batch to batch, a pool of one thread): then
    // Bullet's own is the caller's to run.
    bool Solve(btDiscreteDynamicsWorld& world, btContactSolverInfo& info);

    // What the last Solve found (for tests and measurements).
    struct Batches {
        size_t islands = 0;     // awake islands
        size_t batches = 0;     // solveGroup calls Bullet makes for them
        size_t inOrder = 0;     // of those, solved one after another (they touch a kinematic body)
        size_t manifolds = 0;   // in all batches
        size_t largest = 0;     // manifolds of the largest batch
        bool sharedBodySteps = false;  // the largest batch's body steps were shared
        bool sharedContactRows = false;  // and its contact rows set up in pieces
    };
    const Batches& lastBatches() const { return last_; }

private:
    struct Batch {
        int firstBody, bodyCount, firstManifold, manifoldCount;
        size_t cost;
    };
    struct Recorder;
    class BatchSolver;

    void RecordIslands(btDiscreteDynamicsWorld& world, const btContactSolverInfo& info);
    void SortOutSharedBodies();
    void SolveBatches(btDiscreteDynamicsWorld& world, btContactSolverInfo& info);
    void SolveOne(BatchSolver& solver, const Batch& batch, btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                  btDispatcher* dispatcher);
    BatchSolver& SolverOfShare(size_t share);

    // The step's batches in Bullet's order, their bodies and manifolds end to end.
    std::vector<Batch> batches_;
    std::vector<btCollisionObject*> bodies_;
    std::vector<btPersistentManifold*> manifolds_;
    std::vector<int> batchOfIsland_;  // by island id: the batch it went into, or -1
    // Independent batches by falling cost, then the in-order ones as one piece of work.
    std::vector<size_t> independent_;
    std::vector<size_t> inOrder_;
    // One solver per share of the work.
    std::vector<std::unique_ptr<BatchSolver>> solvers_;
    Batches last_;
};

}  // namespace skirmish::physics_detail
