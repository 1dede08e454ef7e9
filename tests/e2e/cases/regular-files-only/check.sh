# Nothing ran: drive C: is as it was, and the FIFO is still one.
[ -z "$(ls -A c)" ] && [ -p fifo ]
