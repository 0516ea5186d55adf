#include "creatures/PathMaker.h"

#include "creatures/AI.h"

PathMaker::PathMaker(AI* owner_, PathContainer* container_)
    : owner(owner_), world(owner_ ? owner_->world : nullptr), container(container_) {}

PathPoint* PathMaker::GetNode(const vec2<int>& cell, int key, PathPoint* parent) {
    (void)key;
    for (const Ref<PathPoint>& node : nodes)
        if (node->Cell() == cell) return node.Get();
    PathPoint* node = new PathPoint(cell.x, cell.y);
    node->parent = parent;
    nodes.push_back(node);
    return node;
}

bool PathMaker::Calculate(bool& finished, int iterations, const vec2<int>& start) {
    (void)iterations;
    (void)start;
    finished = true;
    return false;
}
