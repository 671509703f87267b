// What reading back and opening a large tree costs: the tree of the real window given 32,000
// nodes more (1,000 departments, each with 31 posts), then read back whole through its Items property, as
// a program or a test reads it, and every node opened by FullExpand; each against the way it
// was done before, in one run: a node's item found by a walk along every node, and each node
// opened with a layout of the rows of its own.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_tree_nodes [--departments N] [--posts N]
#include "program.h"
#include "unit1.h"

#include "controls/tree_view.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int option(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

double msSince(const QElapsedTimer &timer) { return timer.nsecsElapsed() / 1e6; }

// The walk before: every item's node looked up along the list of all nodes.
qint64 walkedLookups(const std::vector<TTreeNode *> &all)
{
    qint64 sum = 0;
    for (const TTreeNode *node : all) {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i]->item() == node->item()) {
                sum += qint64(i);
                break;
            }
    }
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    const int departments = option(argc, argv, "--departments", 1000);
    const int posts = option(argc, argv, "--posts", 32);
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    QTimer::singleShot(0, [&] {
        TTreeView *view = Form1->TreeView1;
        const PropertyInfo *items = view->properties().find(QStringLiteral("Items"));
        for (int d = 0; d < departments; ++d) {
            auto &department = static_cast<TTreeNode &>(view->items().addItem());
            department.setText(QStringLiteral("Отдел %1").arg(d));
            for (int p = 0; p < posts - 1; ++p)
                static_cast<TTreeNode &>(department.children().addItem()).setText(QStringLiteral("Должность %1").arg(p));
        }
        const std::vector<TTreeNode *> all = view->nodes();

        QElapsedTimer timer;
        timer.start();
        const QJsonValue read = items->write(*view);
        const double readNow = msSince(timer);
        timer.restart();
        const qint64 walked = walkedLookups(all);
        const double lookupsBefore = msSince(timer);
        timer.restart();
        (void)view->nodes();
        const double nodesNow = msSince(timer);

        view->treeWidget()->collapseAll();
        timer.restart();
        view->FullExpand();
        const double expandNow = msSince(timer);
        view->treeWidget()->collapseAll();
        timer.restart();
        for (TTreeNode *node : all)
            if (node->item()->childCount() > 0)
                node->setExpanded(true);
        const double expandBefore = msSince(timer);

        std::printf("%zu nodes (%d departments of %d nodes more)\n", all.size(), departments, posts);
        std::printf("reading Items back, now: %8.1f ms (%lld top-level nodes)\n", readNow,
                    static_cast<long long>(read.toArray().size()));
        std::printf("nodes(), now:            %8.1f ms; before, its lookups alone: %8.1f ms (before / now: %.0fx; checksum %lld)\n",
                    nodesNow, lookupsBefore, lookupsBefore / nodesNow, static_cast<long long>(walked));
        std::printf("FullExpand, now:         %8.1f ms; before, a layout per node: %8.1f ms (before / now: %.1fx)\n", expandNow,
                    expandBefore, expandBefore / expandNow);
        Application->terminate();
    });
    Application->Run();
    return 0;
}
