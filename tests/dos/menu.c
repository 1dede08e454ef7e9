/* A setup menu as DOS programs draw them: a double-lined box in colours,
   drawn through the video BIOS, one key read through INT 16h, and the
   choice written to CHOICE.TXT in the current directory. Esc writes
   "choice=none". */
#include <stdio.h>
#include <bios.h>

int int86();

static void bios_video(ax, bx, cx, dx) unsigned ax, bx, cx, dx;
{
  union REGS r;
  r.x.ax = ax;
  r.x.bx = bx;
  r.x.cx = cx;
  r.x.dx = dx;
  int86(0x10, &r, &r);
}

/* COUNT copies of CH in ATTR at ROW, COL. */
static void put(row, col, ch, attr, count) int row, col, ch, attr, count;
{
  bios_video(0x0200, 0, 0, (row << 8) | col);
  bios_video(0x0900 | (ch & 0xFF), attr, count, 0);
}

static void text(row, col, s, attr) int row, col; char *s; int attr;
{
  for (; *s; ++s, ++col) put(row, col, *s, attr, 1);
}

static int read_key()
{
  union REGS r;
  r.x.ax = 0;
  int86(0x16, &r, &r);
  return r.h.al;
}

int main()
{
  int row, key;
  FILE *f;

  bios_video(0x0003, 0, 0, 0);
  put(5, 20, 0xC9, 0x1F, 1);
  put(5, 21, 0xCD, 0x1F, 38);
  put(5, 59, 0xBB, 0x1F, 1);
  for (row = 6; row < 13; ++row) {
    put(row, 20, 0xBA, 0x1F, 1);
    put(row, 21, ' ', 0x1F, 38);
    put(row, 59, 0xBA, 0x1F, 1);
  }
  put(13, 20, 0xC8, 0x1F, 1);
  put(13, 21, 0xCD, 0x1F, 38);
  put(13, 59, 0xBC, 0x1F, 1);
  text(6, 23, "Sound card", 0x1E);
  text(8, 23, "1  Sound Blaster", 0x1F);
  text(9, 23, "2  Gravis Ultrasound", 0x1F);
  text(10, 23, "3  No sound", 0x1F);
  text(12, 23, "Choose 1-3, Esc to leave:", 0x4F);
  bios_video(0x0200, 0, 0, (12 << 8) | 49);
  do
    key = read_key();
  while (key != 27 && (key < '1' || key > '3'));

  f = fopen("CHOICE.TXT", "w");
  if (f == 0) return 1;
  if (key == 27)
    fprintf(f, "choice=none\n");
  else
    fprintf(f, "choice=%c\n", key);
  fclose(f);
  bios_video(0x0200, 0, 0, 15 << 8);
  printf("Chosen.\n");
  return 0;
}
