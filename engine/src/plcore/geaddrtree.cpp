// geaddrtree.cpp - the address-ordered AVL tree: insertion and removal
// rebalance the path they took, so every operation looks at a number of
// nodes that grows with the logarithm of the tree's size.
#include "plcore/geaddrtree.h"

// Incremented once for each node a descent examines, in every operation below; a new node placed
// at an empty spot is not counted.
GeUInt64 _geAddressTreeVisits = 0;

static GeAddressTreeNode *InsertBelow(GeAddressTreeValue value, GeAddressTreeNode *root,
                                      GeAddressTreeNode *node);
static GeAddressTreeNode *RemoveBelow(GeAddressTreeValue value, GeAddressTreeNode *root,
                                      GeAddressTreeNode *node);
static GeAddressTreeNode *RemoveLowest(GeAddressTreeValue value, GeAddressTreeNode *root,
                                       GeAddressTreeNode **lowest);
static GeAddressTreeNode *Rebalance(GeAddressTreeValue value, GeAddressTreeNode *node);
static GeAddressTreeNode *RotateLeft(GeAddressTreeValue value, GeAddressTreeNode *node);
static GeAddressTreeNode *RotateRight(GeAddressTreeValue value, GeAddressTreeNode *node);
static void Update(GeAddressTreeValue value, GeAddressTreeNode *node);
static GeInt32 Height(const GeAddressTreeNode *node);

// The node's own pointer is its key, so no key field is stored and two nodes can never share a key
// unless the same node is inserted twice.
static inline GeUIntPtr Address(const void *node)
{
    return (GeUIntPtr)node;
}

// The root is written back because rebalancing on the way up can bring a different node to the
// top.
void _geAddressTreeInsert(GeAddressTreeNode **root, GeAddressTreeNode *node,
                          GeAddressTreeValue value)
{
    *root = InsertBelow(value, *root, node);
}

void _geAddressTreeRemove(GeAddressTreeNode **root, GeAddressTreeNode *node,
                          GeAddressTreeValue value)
{
    *root = RemoveBelow(value, *root, node);
}

GeAddressTreeNode *_geAddressTreeFloor(GeAddressTreeNode *root, const void *address)
{
    GeAddressTreeNode *best = NULL;
    for (GeAddressTreeNode *node = root; node;)
    {
        _geAddressTreeVisits++;
        // At an equal address the node itself qualifies, and the search still goes right for a
        // higher one. Take a tree with 0x200 at the root, 0x100 on its left and 0x300 on its
        // right, and look up 0x250. 0x200 is kept and the search goes right to 0x300, which is
        // above 0x250. It then goes left into an empty spot, and 0x200 is returned.
        if (Address(node) <= Address(address))
        {
            best = node;
            node = node->right;
        }
        else
            node = node->left;
    }
    return best;
}

GeAddressTreeNode *_geAddressTreeFirstAtLeast(GeAddressTreeNode *root, GeUInt32 wanted,
                                              GeAddressTreeValue value)
{
    GeAddressTreeNode *node = root;
    while (node)
    {
        // The largest fields are trusted here, so the tree must have been built and changed with
        // the same value function. Once the search enters a subtree whose largest reaches wanted,
        // a match is certain inside it. When the left subtree holds no match, the node itself is
        // the next lowest address to try.
        _geAddressTreeVisits++;
        // Lower addresses first: the left subtree when it holds a match.
        if (node->left && node->left->largest >= wanted)
            node = node->left;
        else if (value(node) >= wanted)
            return node;
        else if (node->right && node->right->largest >= wanted)
            node = node->right;
        else
            return NULL;
    }
    return NULL;
}

static GeAddressTreeNode *InsertBelow(GeAddressTreeValue value, GeAddressTreeNode *root,
                                      GeAddressTreeNode *node)
{
    if (!root)
    {
        // Clearing the children lets a removed node be inserted again without stale links. Update
        // then gives it height 1 and its own value as largest.
        node->left = NULL;
        node->right = NULL;
        Update(value, node);
        return node;
    }
    _geAddressTreeVisits++;
    // Ties go right.
    if (Address(node) < Address(root))
        root->left = InsertBelow(value, root->left, node);
    else
        root->right = InsertBelow(value, root->right, node);
    // Every node on the insertion path is rebalanced on the way back up, which refreshes its
    // height and summary even when no rotation is needed.
    return Rebalance(value, root);
}

static GeAddressTreeNode *RemoveBelow(GeAddressTreeValue value, GeAddressTreeNode *root,
                                      GeAddressTreeNode *node)
{
    // A node that is not in the tree reaches an empty spot, and the tree is left unchanged.
    if (!root)
        return NULL;
    _geAddressTreeVisits++;
    if (Address(node) < Address(root))
        root->left = RemoveBelow(value, root->left, node);
    else if (Address(node) > Address(root))
        root->right = RemoveBelow(value, root->right, node);
    else
    {
        // With at most one child, that child (or NULL) takes the removed node's place; the removed
        // node's own links are not cleared.
        if (!root->left || !root->right)
            return root->left ? root->left : root->right;
        // The next node up takes the removed one's place.
        GeAddressTreeNode *successor;
        // The successor is detached from the right subtree first, with that subtree rebalanced, so
        // right is the subtree without it.
        GeAddressTreeNode *right = RemoveLowest(value, root->right, &successor);
        successor->left = root->left;
        successor->right = right;
        root = successor;
    }
    // In the successor case, this recomputes the successor's height and summary from its new
    // children before any rotation.
    return Rebalance(value, root);
}

static GeAddressTreeNode *RemoveLowest(GeAddressTreeValue value, GeAddressTreeNode *root,
                                       GeAddressTreeNode **lowest)
{
    _geAddressTreeVisits++;
    // Precondition: root is non-null. The leftmost node has no left child, so its right subtree
    // takes its place.
    if (!root->left)
    {
        *lowest = root;
        return root->right;
    }
    root->left = RemoveLowest(value, root->left, lowest);
    return Rebalance(value, root);
}

// Restores the heights' balance at node after one insertion or removal below.
static GeAddressTreeNode *Rebalance(GeAddressTreeValue value, GeAddressTreeNode *node)
{
    Update(value, node);
    // Example: left height 3 and right height 1 give a balance of 2, so the node is left-heavy and
    // rotates right.
    GeInt32 balance = Height(node->left) - Height(node->right);
    if (balance > 1)
    {
        // When the left child leans right, a single right rotation would unbalance the tree the
        // other way. The child is therefore rotated left first.
        if (Height(node->left->left) < Height(node->left->right))
            node->left = RotateLeft(value, node->left);
        return RotateRight(value, node);
    }
    if (balance < -1)
    {
        if (Height(node->right->right) < Height(node->right->left))
            node->right = RotateRight(value, node->right);
        return RotateLeft(value, node);
    }
    return node;
}

static GeAddressTreeNode *RotateLeft(GeAddressTreeValue value, GeAddressTreeNode *node)
{
    GeAddressTreeNode *top = node->right;
    node->right = top->left;
    top->left = node;
    // The old node is updated before top because it is now top's child, and top's height and
    // summary are derived from it.
    Update(value, node);
    Update(value, top);
    return top;
}

static GeAddressTreeNode *RotateRight(GeAddressTreeValue value, GeAddressTreeNode *node)
{
    GeAddressTreeNode *top = node->left;
    node->left = top->right;
    top->right = node;
    Update(value, node);
    Update(value, top);
    return top;
}

// Height and summary from the children's.
static void Update(GeAddressTreeValue value, GeAddressTreeNode *node)
{
    GeInt32 left = Height(node->left);
    GeInt32 right = Height(node->right);
    node->height = 1 + (left > right ? left : right);
    // With no value function only the height is kept, and largest is left as it was.
    if (!value)
        return;
    GeUInt32 largest = value(node);
    if (node->left && node->left->largest > largest)
        largest = node->left->largest;
    if (node->right && node->right->largest > largest)
        largest = node->right->largest;
    node->largest = largest;
}

static GeInt32 Height(const GeAddressTreeNode *node)
{
    // An empty subtree has height 0, so a leaf gets 1 + max(0, 0) = 1.
    return node ? node->height : 0;
}
