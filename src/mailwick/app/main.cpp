#include "StartUp.h"

int main(int argc, char **argv)
{
    return mailwick::startUp(argc, argv);
}
