/* The floor of a hand-over sender: a plain C program that connects to the hand-over socket
 * given first, writes the display and the text given next as the program's sender does, and
 * reads the receiver's one byte, nothing else. bench_handover times it beside the program's own
 * sender. Exit 0 when the receiver took the request. */
#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 4 || strlen(argv[1]) >= sizeof(((struct sockaddr_un *)0)->sun_path))
        return 2;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, argv[1]);
    if (fd < 0 || connect(fd, (struct sockaddr *)&address, sizeof address) != 0)
        return 1;
    size_t display = strlen(argv[2]) + 1, text = strlen(argv[3]) + 1;
    char answer = 0;
    if (write(fd, argv[2], display) != (ssize_t)display || write(fd, argv[3], text) != (ssize_t)text
        || read(fd, &answer, 1) != 1)
        return 1;
    close(fd);
    return answer == '1' ? 0 : 1;
}
