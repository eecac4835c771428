// The yardstick of startup_bench: a program that only creates a QCoreApplication.
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return 0;
}
